// The AI service's address: the endpoint text as the user entered it, turned into the URL the
// review posts to, and judged by its scheme and host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen {

// Trailing "/" removed; "/chat/completions" appended after a final "/v1". Nothing else changes
// (no trimming); comparisons are bytewise and case-sensitive.
std::string normalize_ai_endpoint(std::string_view endpoint);

struct AiEndpoint {
  std::string scheme;       // lower-case, without ":"
  std::string host;         // as the URL standard serialises it ("" when the URL has none)
  bool loopback = false;    // host is localhost, 127.0.0.1 or [::1]
  std::string request_url;  // the parsed URL without its fragment: what is actually sent
};

// The normalised endpoint parsed as an absolute URL by the URL standard; none when it does not
// parse. The request goes to exactly the URL that was judged here.
std::optional<AiEndpoint> parse_ai_endpoint(std::string_view endpoint);

}  // namespace tovalen
