// The JSON reader's description of why a text is not JSON, cut so that it can be shown safely.
#pragma once

#include <string>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen {

// Tokens up to this length are quoted in the description: enough for the "<" of an HTML page
// or a misspelt literal.
inline constexpr std::size_t kQuotedTokenBytes = 8;

// `error`'s description of the failure to read `text`. The reader quotes the token it stopped
// at, which for a string runs from its opening quote to the fault, whatever secret the string
// held; a token longer than kQuotedTokenBytes is left out, since a cut through a secret could
// not be masked afterwards.
std::string json_parse_failure(std::string_view text, const json::exception& error);

}  // namespace tovalen
