// The PDF reader backed by the parser library opened at run time (libtovalen_pdf.so beside the
// executable), so that only a run that inspects a PDF loads the parser.
#pragma once

#include <memory>
#include <string_view>

#include "lib/result.h"
#include "pdf/pdf_reader.h"

namespace tovalen {

// The shared reader, loaded on first use. A library that is missing, lacks its entry or speaks
// another interface version gives internal / pdf_reader_unavailable naming the file.
Result<const PdfReader*> plugin_pdf_reader();

// A reader from the library `file_name` in the executable's folder (the first call above uses
// libtovalen_pdf.so); same errors.
Result<std::unique_ptr<PdfReader>> load_plugin_pdf_reader(std::string_view file_name);

}  // namespace tovalen
