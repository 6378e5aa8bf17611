// An absolute URL parsed as the URL standard's basic parser does (no base URL), and its
// serialisation. The review uses it to judge an AI endpoint (does it parse, its scheme, its
// host) and sends exactly the URL it judged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/url_host.h"

namespace tovalen::url {

struct Url {
  std::string scheme;  // lower-case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;  // absent for the scheme's default port
  bool has_opaque_path = false;
  std::string opaque_path;          // when has_opaque_path
  std::vector<std::string> path;    // otherwise: the segments
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  // As the standard serialises them: the whole URL, the path, "?query", "#fragment".
  std::string href() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  // The URL without its fragment, with a domain that needs a full IDNA conversion left in its
  // Unicode form for the HTTP client to convert.
  std::string request_target() const;
};

// Leading and trailing C0 controls and spaces are ignored, and tabs and line breaks anywhere,
// as the standard says. None when the text is not an absolute URL.
std::optional<Url> parse_url(std::string_view input);

}  // namespace tovalen::url
