// What the PDF reader may still do once its parser library is loaded and its input mapped: a
// hostile file drives the parser, so from then on the process can compute, manage its memory,
// read its parser's character data, write its answer and end, and nothing else. No socket, no
// new program, no tracing another process or signalling it, no file opened for writing (nor
// created, removed or renamed) and none opened for reading outside the parser's data folder,
// and no state of a file asked for by its path: each such call fails (EPERM, or EACCES for a
// file outside the data folder), as does every call the filter does not name.
#pragma once

#include <string>

namespace tovalen::pdf_reader {

// Sets no-new-privileges, limits the files this process may read to those beneath
// `data_folder` (where the kernel can: Landlock) and installs the filter for this process (its
// only thread). Where the kernel cannot limit reading to a folder, no file may be opened at
// all. Empty on success, else why it could not be confined: the reader then must not parse.
std::string confine_reader(const std::string& data_folder);

}  // namespace tovalen::pdf_reader
