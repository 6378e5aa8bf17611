// What the PDF reader may still do once its parser library is loaded and its input mapped: a
// hostile file drives the parser, so from then on the process can compute, manage its memory,
// write its answer and end, and nothing else. No socket, no new program, no tracing another
// process and no opening of files (nor creating, removing or renaming them): each such call
// fails with EPERM, as does every call the list below does not name.
#pragma once

#include <string>

namespace tovalen::pdf_reader {

// Sets no-new-privileges and installs the filter for this process (its only thread). Empty on
// success, else why it could not be installed: the reader then must not parse.
std::string confine_reader();

}  // namespace tovalen::pdf_reader
