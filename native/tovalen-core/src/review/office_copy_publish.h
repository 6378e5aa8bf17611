// Publishing an edited Office package as a new file: written to a temporary sibling of the
// output, given the output's name only if that name is still free, then read back and
// inspected again. The source it was made from must not have changed meanwhile.
#pragma once

#include <string>

#include "lib/result.h"
#include "package/office_package.h"

namespace tovalen {

struct PublishedCopy {
  std::string sha256;  // of the bytes read back from the output
};

// `source` is the resolved source path and `source_sha256` the hash of the bytes the package
// was read from; `output` is the absolute path check_output_path gave. Refuses, in this order:
// source_changed_during_apply (nothing written yet); the package writer's errors (the temporary
// file removed); output_exists when the name was taken meanwhile and export_failed for any
// other publishing failure (the temporary file removed); export_failed when the output cannot
// be read back (it stays); generated_file_invalid when it cannot be inspected (it is removed).
Result<PublishedCopy> publish_office_copy(const Package& package, const std::string& source,
                                          const std::string& source_sha256, const std::string& output);

}  // namespace tovalen
