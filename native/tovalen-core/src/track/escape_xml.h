// Text as it is stored in Word's XML: the form patch texts are compared in and written in.
#pragma once

#include <string>
#include <string_view>

namespace tovalen {

// "&" "<" ">" the double quote and the apostrophe replaced by their entities in one pass;
// every other byte copied.
std::string escape_xml(std::string_view text);

}  // namespace tovalen
