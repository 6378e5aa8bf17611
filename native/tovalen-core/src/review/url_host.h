// The host of a URL, parsed and serialised as the URL standard does.
//
// Domains: percent-decoded, ASCII letters lower-cased, full-width forms and the ideographic full
// stops mapped to ASCII, default-ignorable marks dropped, "xn--" labels checked and other
// non-ASCII labels written in Punycode. The rest of the Unicode IDNA mapping (case folding and
// normalisation of non-ASCII letters, disallowed code points) is not applied; such a host keeps
// its Unicode form in `unicode_domain` so that the HTTP client can convert it itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::url {

enum class HostKind { Domain, IPv4, IPv6, Opaque, Empty };

struct Host {
  HostKind kind = HostKind::Empty;
  std::string serialized;  // "example.com", "127.0.0.1", "[::1]", an opaque host, or ""
  // For a domain that still held non-ASCII code points after the mapping above: the mapped
  // domain in UTF-8 (its ASCII letters lower-cased), which a full IDNA conversion would turn
  // into `serialized` or into something close to it.
  std::optional<std::string> unicode_domain;
};

// `input` is the host text between the authority's "@" (or "//") and the port or path.
// `special` selects domain parsing (http, https, ws, wss, ftp, file); other schemes get an
// opaque host. None on failure.
std::optional<Host> parse_host(std::string_view input, bool special);

}  // namespace tovalen::url
