// The PDF reader backed by the parser library opened at run time (libtovalen_pdf.so beside the
// executable), so that only the program a PDF is parsed in loads the parser
// (child_pdf_reader.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "pdf/pdf_reader.h"

namespace tovalen {

// A reader from the library `file_name` (libtovalen_pdf.so, TOVALEN_PDF_PLUGIN_FILE) in the
// executable's folder. A library that is missing, lacks its entry or speaks another interface
// version gives internal / pdf_reader_unavailable naming the file.
Result<std::unique_ptr<PdfReader>> load_plugin_pdf_reader(std::string_view file_name);

// internal / pdf_reader_unavailable: the reader's program or library `file` cannot be used.
CoreError pdf_reader_unavailable(std::string_view file, const std::string& why);

}  // namespace tovalen
