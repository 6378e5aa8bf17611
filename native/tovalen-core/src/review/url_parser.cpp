/*
 * Parses an absolute URL with a state machine modelled on the URL standard, with no base URL.
 * preprocess trims the input; Parser::run then feeds step one byte at a time plus a final kEof,
 * and step fills url_ and switches state_. The states share buffer_, which collects the current
 * component, and pointer_, which a state moves back to have the next state reread a byte. The Url
 * methods turn the parts back into strings: href keeps the fragment and the ASCII host, while
 * request_target drops the fragment and prefers the Unicode host.
 */
#include "review/url_parser.h"

#include <cstddef>

#include "review/url_percent.h"

namespace tovalen::url {
namespace {

// Fed once past the last byte, so the active state can close the component it holds.
constexpr int kEof = -1;

// A port equal to the scheme's default is not stored. "file" and non-special schemes have no
// default.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Matched case-insensitively against buffer_, which holds path bytes after encoding, so "%2E"
// counts as a dot.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// "C:" and "c|" both qualify; only the ':' form counts as normalised.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// The C0 controls and spaces at both ends go, and every tab and line break.
std::string preprocess(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

enum class State {
  SchemeStart, Scheme, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, PathOrAuthority, Authority,
  Host, Port, File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {}

  // pointer_ runs up to the size, so step sees kEof once. A state that steps back at kEof leaves
  // pointer_ at size - 1, and the increment feeds kEof again to the new state. Any step returning
  // false makes the whole parse none.
  std::optional<Url> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (;;) {
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : kEof;
      if (!step(c)) return std::nullopt;
      if (pointer_ >= size) break;
      ++pointer_;
    }
    return std::move(url_);
  }

 private:
  // Depends on url_.scheme, which stays empty until the Scheme state sees ':'.
  bool special() const { return is_special_scheme(url_.scheme); }
  bool remaining_starts_with(char c) const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() && input_[next] == c;
  }
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }

  void shorten_path() {
    if (url_.scheme == "file" && url_.path.size() == 1 && is_normalized_windows_drive_letter(url_.path[0])) return;
    if (!url_.path.empty()) url_.path.pop_back();
  }

  bool set_host(bool special_parse) {
    std::optional<Host> host = parse_host(buffer_, special_parse);
    if (!host) return false;
    url_.host = std::move(host);
    buffer_.clear();
    return true;
  }

  bool step(int c);

  std::string input_;
  // Signed because states subtract from it; the Authority state can rewind over the whole buffer.
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::SchemeStart;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  Url url_;
};

bool Parser::step(int c) {
  switch (state_) {
    case State::SchemeStart:
      // The first byte must be a letter, so "1a:" and "//host" fail.
      if (!is_alpha(c)) return false;  // no scheme, and there is no base URL to fall back on
      buffer_.push_back(lower(c));
      state_ = State::Scheme;
      return true;

    case State::Scheme:
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_.push_back(lower(c));
        return true;
      }
      // Any other byte before ':' fails, e.g. "a_b:x".
      if (c != ':') return false;
      url_.scheme = std::move(buffer_);
      buffer_.clear();
      if (url_.scheme == "file") {
        state_ = State::File;
      } else if (special()) {
        state_ = State::SpecialAuthoritySlashes;
      } else if (remaining_starts_with('/')) {
        state_ = State::PathOrAuthority;
        ++pointer_;
      } else {
        // A non-special scheme with no slash, such as "mailto:x", gets an opaque path and no host.
        url_.has_opaque_path = true;
        state_ = State::OpaquePath;
      }
      return true;

    case State::SpecialAuthoritySlashes:
      state_ = State::SpecialAuthorityIgnoreSlashes;
      if (c == '/' && remaining_starts_with('/')) {
        ++pointer_;
      } else {
        --pointer_;
      }
      return true;

    case State::SpecialAuthorityIgnoreSlashes:
      // Any number of further '/' or '\' is skipped before the authority.
      if (c != '/' && c != '\\') {
        state_ = State::Authority;
        --pointer_;
      }
      return true;

    case State::PathOrAuthority:
      if (c == '/') {
        state_ = State::Authority;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;

    case State::Authority:
      if (c == '@') {
        // A later '@' means the earlier one was part of the userinfo, so it is put back as "%40"
        // ahead of the next part.
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (char b : buffer_) {
          // Only the first ':' over all '@' parts splits username from password; later colons go
          // into the password.
          if (b == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_encoded(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(b),
                         EncodeSet::Userinfo);
        }
        buffer_.clear();
      } else if (ends_authority(c)) {
        if (at_sign_seen_ && buffer_.empty()) return false;
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::Host;
      } else {
        buffer_.push_back(static_cast<char>(c));
      }
      return true;

    case State::Host:
      // A ':' inside brackets belongs to an IPv6 address, not a port.
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return false;
        if (!set_host(special())) return false;
        state_ = State::Port;
      } else if (ends_authority(c)) {
        --pointer_;
        // Only special schemes require a non-empty host.
        if (special() && buffer_.empty()) return false;
        if (!set_host(special())) return false;
        state_ = State::PathStart;
      } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_.push_back(static_cast<char>(c));
      }
      return true;

    case State::Port:
      if (is_digit(c)) {
        buffer_.push_back(static_cast<char>(c));
        return true;
      }
      if (!ends_authority(c)) return false;
      if (!buffer_.empty()) {
        unsigned long port = 0;
        for (char d : buffer_) {
          port = port * 10 + static_cast<unsigned long>(d - '0');
          if (port > 65535) return false;
        }
        if (default_port(url_.scheme) == port) {
          url_.port.reset();
        } else {
          url_.port = static_cast<std::uint16_t>(port);
        }
        buffer_.clear();
      }
      state_ = State::PathStart;
      --pointer_;
      return true;

    case State::File:
      // A file URL always gets a host, possibly empty, so serialisation writes "//".
      url_.host = Host{};
      if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;

    case State::FileSlash:
      if (c == '/' || c == '\\') {
        state_ = State::FileHost;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;

    case State::FileHost:
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        --pointer_;
        if (is_windows_drive_letter(buffer_)) {
          state_ = State::Path;  // the buffer becomes the first path segment
        } else if (buffer_.empty()) {
          url_.host = Host{};
          state_ = State::PathStart;
        } else {
          if (!set_host(true)) return false;
          if (url_.host->serialized == "localhost") url_.host = Host{};
          state_ = State::PathStart;
        }
      } else {
        buffer_.push_back(static_cast<char>(c));
      }
      return true;

    case State::PathStart:
      if (special()) {
        state_ = State::Path;
        // A special path always starts with an implied slash; a leading '/' or '\' is consumed
        // here.
        if (c != '/' && c != '\\') --pointer_;
      } else if (c == '?') {
        url_.query = "";
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
      } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') --pointer_;
      }
      return true;

    case State::Path: {
      const bool slash = c == '/' || (special() && c == '\\');
      if (c == kEof || slash || c == '?' || c == '#') {
        if (is_double_dot(buffer_)) {
          shorten_path();
          if (!slash) url_.path.emplace_back();
        } else if (is_single_dot(buffer_) && !slash) {
          url_.path.emplace_back();
        } else if (!is_single_dot(buffer_)) {
          // The first segment of a file path turns "C|" into "C:".
          if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
          url_.path.push_back(buffer_);
        }
        buffer_.clear();
        if (c == '?') {
          url_.query = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::Fragment;
        }
      } else {
        // Bytes are encoded as they arrive, so the dot tests above compare encoded text.
        append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
      }
      return true;
    }

    case State::OpaquePath:
      if (c == '?') {
        url_.query = "";
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
      } else if (c != kEof) {
        append_encoded(url_.opaque_path, static_cast<unsigned char>(c), EncodeSet::C0Control);
      }
      return true;

    case State::Query:
      // The query is collected raw and encoded only at its end, with the set chosen by the scheme.
      if (c == '#' || c == kEof) {
        const EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
        for (char b : buffer_) append_encoded(*url_.query, static_cast<unsigned char>(b), set);
        buffer_.clear();
        if (c == '#') {
          url_.fragment = "";
          state_ = State::Fragment;
        }
      } else {
        buffer_.push_back(static_cast<char>(c));
      }
      return true;

    case State::Fragment:
      if (c != kEof) append_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
      return true;
  }
  // Every state returns inside the switch.
  return false;
}

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

std::string Url::pathname() const {
  // An empty path gives "", and ["a",""] gives "/a/".
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const std::string& segment : path) out += "/" + segment;
  return out;
}

// Absent and empty queries both give "". serialize, by contrast, still writes "?" for an empty
// query.
std::string Url::search() const { return query && !query->empty() ? "?" + *query : std::string(); }
std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : std::string(); }

namespace {
std::string serialize(const Url& url, bool with_fragment, bool unicode_host) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    // Userinfo is written only when either part is non-empty; a password alone still writes the
    // ':'.
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += unicode_host && url.host->unicode_domain ? *url.host->unicode_domain : url.host->serialized;
    if (url.port) out += ":" + std::to_string(*url.port);
  } else if (!url.has_opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    out += "/.";
  }
  out += url.pathname();
  if (url.query) out += "?" + *url.query;
  if (with_fragment && url.fragment) out += "#" + *url.fragment;
  return out;
}
}  // namespace

std::string Url::href() const { return serialize(*this, true, false); }
// The fragment is not part of a request target, and the Unicode host is left for the HTTP client
// to convert.
std::string Url::request_target() const { return serialize(*this, false, true); }

// There is no base URL, so relative input always fails.
std::optional<Url> parse_url(std::string_view input) { return Parser(preprocess(input)).run(); }

}  // namespace tovalen::url
