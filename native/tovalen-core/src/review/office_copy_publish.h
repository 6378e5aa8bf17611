// Publishing an edited Office package as a new file: written to a temporary sibling of the
// output, read back and inspected again there, and given the output's name only if that name is
// still free and is not the source. The source it was made from must not have changed meanwhile.
#pragma once

#include <string>

#include "lib/result.h"
#include "package/office_package.h"

namespace tovalen {

struct PublishedCopy {
  std::string sha256;  // of the copy as read back, the bytes that got the output's name
};

// `source` is the resolved source path and `source_sha256` the hash of the bytes the package
// was read from; `output` is the absolute path check_output_path gave. Refuses, in this order:
// source_changed_during_apply (nothing written yet); the package writer's errors and io_error
// when the copy cannot be read back; generated_file_invalid when it cannot be inspected;
// output_would_overwrite_input when the output's name, in the folder the copy was written in,
// holds the source by then; output_exists when the name was taken meanwhile; export_failed for
// any other publishing failure. After every refusal the temporary file is gone and nothing
// else was touched.
Result<PublishedCopy> publish_office_copy(const Package& package, const std::string& source,
                                          const std::string& source_sha256, const std::string& output);

}  // namespace tovalen
