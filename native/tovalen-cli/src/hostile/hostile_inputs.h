// Inputs that several hostile tables run their commands on: a note in Markdown and a second
// version of it, a one-paragraph Word document and a patch that applies to it, an archive of
// one file.
#pragma once

#include <string>

#include "hostile/zip_bytes.h"

namespace tovalen::testing {

inline std::string notes_md() { return "# Notes\n\nOne paragraph of notes.\n"; }
inline std::string other_notes_md() { return "# Notes\n\nAnother paragraph.\n"; }

inline std::string report_docx() {
  return build_zip(
      {deflated_record("[Content_Types].xml", "<Types/>"),
       deflated_record("word/document.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                       "main\"><w:body><w:p><w:r><w:t>hello world</w:t></w:r></w:p></w:body></w:document>")});
}

inline std::string bundle_zip() { return build_zip({stored_record("readme.txt", "read me\n")}); }

inline std::string report_patch() {
  return R"({"version": 1, "changes": [{"op": "replace_text", "old": "hello world", "new": "goodbye"}]})";
}

}  // namespace tovalen::testing
