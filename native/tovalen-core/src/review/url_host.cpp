/*
 * Turns the host text of a URL into a Host. A bracketed form is read as eight IPv6 pieces and
 * rewritten in compressed hex. A special scheme's host is percent-decoded, mapped and
 * Punycode-encoded label by label, then reparsed as IPv4 when its last label is numeric. Any other
 * host is checked for forbidden bytes and percent-encoded as opaque. The parsing helpers return
 * none on failure, and parse_host passes that on unchanged.
 */
#include "review/url_host.h"

#include <array>
#include <cstdint>
#include <vector>

#include "lib/utf8.h"
#include "review/punycode.h"
#include "review/url_percent.h"

namespace tovalen::url {
namespace {

// Bytes no host may hold. Opaque hosts are checked against this set alone.
bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_byte(unsigned char c) {
  // Domains also refuse C0 controls, '%' and DEL. The check runs after percent-decoding, so "%25"
  // and "%2F" in a domain are refused as well.
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Always returns at least one part: "a..b" gives ["a","","b"], "a." gives ["a",""] and "" gives
// [""].
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// ---- IPv4 -------------------------------------------------------------------------------

// A number in decimal, octal (leading 0) or hexadecimal (0x); saturates far above 2^32.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part, as in "1..2", is not a number.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x1F" reads as hex 31 and "017" as octal 15. A lone "0" stays decimal because the octal case
  // needs two characters; "0x" alone reads as zero.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // A digit outside the radix fails, e.g. '8' in an octal part.
    if (digit >= radix) return std::nullopt;
    // Once past 2^40 the value stops growing, so long digit strings cannot overflow 64 bits yet
    // stay above every IPv4 limit.
    value = value > (std::uint64_t{1} << 40) ? value : value * radix + digit;
  }
  return value;
}

// Whether a domain must be reparsed as IPv4: its last label, ignoring one trailing dot, is all
// digits or reads as an IPv4 number. A domain such as "foo.123" is therefore refused later rather
// than kept as a domain.
bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<Host> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_dots(input);
  // One trailing dot is allowed: "1.2.3.4." has four parts.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const std::optional<std::uint64_t> n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Every part but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  Host host{HostKind::IPv4, {}, std::nullopt};
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) host.serialized.push_back('.');
    host.serialized += std::to_string((address >> shift) & 0xFF);
  }
  return host;
}

// ---- IPv6 -------------------------------------------------------------------------------

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the text between the brackets into eight 16-bit pieces. `compress` records the piece index
// where "::" stood. A "::" advances `piece` before recording it, so it always stands for at least
// one zero piece.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  // Only a leading "::" may begin the text; a single leading colon fails.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Takes at most four hex digits. A fifth digit is then neither '.', ':' nor the end, and fails
    // below.
    while (length < 4 && at(p) != -1 && hex_digit(static_cast<char>(at(p))) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    // The digits just read are a dotted IPv4 tail. The position is rewound over them so they are
    // reread as decimal.
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      p -= length;
      // The IPv4 tail needs two free pieces, so it cannot start after piece 6.
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (seen > 0) {
          if (at(p) != '.' || seen >= 4) return std::nullopt;
          ++p;
        }
        if (at(p) < '0' || at(p) > '9') return std::nullopt;
        while (at(p) >= '0' && at(p) <= '9') {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Bytes are packed two per piece: after the second and fourth byte the next piece begins.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    // A colon must be followed by more text, so a trailing single ':' fails.
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // Moves the pieces read after "::" to the end of the address. For "1::2", piece 0 is 1,
  // `compress` is 2 and piece 2 is 2. One swap moves the 2 to piece 7, giving 1,0,0,0,0,0,0,2.
  // Without "::", exactly eight pieces are required.
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t best_start = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (i == best_start) {
      // A run at the start writes "::". Elsewhere the previous piece already wrote one ':', so one
      // more is added. 0,0,0,0,0,0,0,1 gives "[::1]" and 1,0,0,0,0,0,0,0 gives "[1::]".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    std::uint16_t v = address[i];
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// ---- Domains ----------------------------------------------------------------------------

bool is_ignored(char32_t c) {
  // Code points dropped from a domain before mapping. is_valid_decoded_label also refuses them
  // inside a decoded label.
  return c == 0xAD || c == 0x34F || (c >= 0x180B && c <= 0x180D) || c == 0x180F || c == 0x200B ||
         c == 0x2060 || c == 0x2064 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0xE0100 && c <= 0xE01EF);
}

char32_t map_code_point(char32_t c) {
  // The width mapping comes before lower-casing, so U+FF21 becomes 0x41 'A' and then 'a'. Other
  // non-ASCII code points pass unchanged.
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFF01 - 0x21;  // full-width ASCII forms
  if (c == 0x3002 || c == 0xFF61) c = '.';             // ideographic and half-width full stops
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  return c;
}

// A decoded "xn--" label must be a label that the mapping would leave as it is and that holds no
// full stop. Other ASCII is allowed (forbidden code points are refused on the serialised host),
// so every label the encoder writes is read back.
bool is_valid_decoded_label(const std::u32string& label) {
  bool non_ascii = false;
  for (char32_t c : label) {
    if (c < 0x80) {
      if ((c >= 'A' && c <= 'Z') || c == '.') return false;
    } else {
      non_ascii = true;
      // Refuses code points below 0xA0 (the C1 controls), ignored ones, any the mapping would
      // change, and U+FFFD.
      if (c < 0xA0 || is_ignored(c) || map_code_point(c) != c || c == 0xFFFD) return false;
    }
  }
  // A label that decodes to pure ASCII is refused.
  return non_ascii;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) utf8::append_scalar(out, c);
  return out;
}

std::optional<Host> parse_domain(std::string_view input) {
  const std::string decoded = percent_decode(input);
  // Decoding may produce bytes that are not UTF-8; these fail instead of being replaced.
  if (!utf8::is_valid(decoded)) return std::nullopt;  // U+FFFD is not allowed in a domain
  std::u32string mapped;
  for (std::size_t pos = 0; pos < decoded.size();) {
    const char32_t c = utf8::next_scalar(decoded, pos);
    // A mapped ideographic stop becomes '.', so it separates labels in the loop below.
    if (!is_ignored(c)) mapped.push_back(map_code_point(c));
  }

  Host host{HostKind::Domain, {}, std::nullopt};
  bool any_unicode = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = mapped.find(U'.', start);
    // A trailing dot yields an empty last label, which is kept, so the serialised host keeps its
    // trailing '.'.
    const std::u32string label = mapped.substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    bool ascii = true;
    for (char32_t c : label) ascii = ascii && c < 0x80;
    if (ascii) {
      const std::string text = to_utf8(label);
      // The mapping has already lower-cased ASCII, so "XN--" is caught as well. The label is
      // checked by decoding, but written as it stands.
      if (text.rfind("xn--", 0) == 0) {
        const std::optional<std::u32string> unicode = punycode_decode(std::string_view(text).substr(4));
        if (!unicode || !is_valid_decoded_label(*unicode)) return std::nullopt;
      }
      host.serialized += text;
    } else {
      // The same rule as for a decoded label, so that every label written is read back (a C1
      // control, for one, is refused here rather than in the "xn--" form).
      if (!is_valid_decoded_label(label)) return std::nullopt;
      const std::optional<std::string> encoded = punycode_encode(label);
      if (!encoded) return std::nullopt;
      // Such a label is written in Punycode, and its Unicode form is kept in unicode_domain.
      host.serialized += "xn--" + *encoded;
      any_unicode = true;
    }
    if (dot == std::u32string::npos) break;
    host.serialized.push_back('.');
    start = dot + 1;
  }
  // Fails when nothing is left, e.g. input made only of ignored code points.
  if (host.serialized.empty()) return std::nullopt;
  // unicode_domain is set only when some label was non-ASCII. It holds the mapped text, so its
  // ASCII letters are lower-cased.
  if (any_unicode) host.unicode_domain = to_utf8(mapped);
  for (char c : host.serialized) {
    // Runs on the final ASCII form, after decoding, so a decoded '/' or '%' is refused here.
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // A numeric last label makes the result the IPv4 parse or none; it never stays a domain.
  if (ends_in_a_number(host.serialized)) return parse_ipv4(host.serialized);
  return host;
}

std::optional<Host> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  Host host{HostKind::Opaque, {}, std::nullopt};
  // Checked first and encoded afterwards, so the result never holds a forbidden byte.
  for (char c : input) append_encoded(host.serialized, static_cast<unsigned char>(c), EncodeSet::C0Control);
  return host;
}

}  // namespace

std::optional<Host> parse_host(std::string_view input, bool special) {
  // A leading '[' means IPv6 for any scheme. A missing closing ']' fails.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto pieces = parse_ipv6_pieces(input.substr(1, input.size() - 2));
    if (!pieces) return std::nullopt;
    return Host{HostKind::IPv6, serialize_ipv6(*pieces), std::nullopt};
  }
  // A non-special scheme may have an empty host, which gives an opaque host with an empty
  // serialised form.
  if (!special) return parse_opaque_host(input);
  if (input.empty()) return std::nullopt;
  return parse_domain(input);
}

}  // namespace tovalen::url
