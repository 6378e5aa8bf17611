// Element names of Office XML are compared by local name: namespace prefixes are never
// resolved, so w:p, a:p and an unprefixed p are all "p".
#pragma once

#include <string_view>

namespace tovalen {

// The part of a raw tag name after its last ":" (the whole name without one); the empty text
// for a name that is not valid UTF-8. The result is a slice of `raw_name`.
std::string_view xml_local_name(std::string_view raw_name);

}  // namespace tovalen
