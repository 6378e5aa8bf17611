// Keeping the AI service's API key out of what the review answers. A service may echo the key
// anywhere (an error body, a field name, an issue's text), as it was sent or JSON-escaped.
#pragma once

#include <string>
#include <string_view>

#include "lib/core_error.h"

namespace tovalen {

// `text` with every occurrence of the key replaced by "***": the key as given and the key with
// its surrounding white space trimmed, each in any spelling a JSON string may give it (\/, \",
// \\, \b \f \n \r \t, \uXXXX in either case, surrogate pairs, mixed with plain characters).
// A key that is empty after trimming hides nothing.
std::string redact_secret(std::string text, std::string_view secret);

// Every string value inside `value`, at any depth. Object keys are left as they are: the keys of
// the review's records and errors are the program's own.
void redact_secret_in(json& value, std::string_view secret);

// The message and every string of the details.
CoreError redact_secret_in(CoreError error, std::string_view secret);

}  // namespace tovalen
