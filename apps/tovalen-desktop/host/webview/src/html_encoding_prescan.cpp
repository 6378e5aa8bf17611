/*
 * Finds the encoding an HTML page declares by scanning its first kHtmlPrescanBytes bytes the way
 * browsers prescan. Prescan keeps one cursor, at_, over that window. run steps through it,
 * skipping comments, other tags with their attributes, and markup declarations, and hands each
 * meta element to read_meta. Both share next_attribute, which reads one lower-cased attribute and
 * moves at_ past it. next_attribute reports End whenever the window runs out, which ends the whole
 * scan with no answer. charset_in_content pulls a label out of a content value, and
 * encoding_for_label turns labels into encoding names.
 */
#include "html_encoding_prescan.h"

#include <algorithm>
#include <string>
#include <vector>

#include "encoding_labels.h"
#include "web_space.h"

namespace tovalen::webview {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// ASCII-only lowering; bytes of multibyte UTF-8 pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` must already be lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The charset named in a meta element's `content`: "text/html; charset=gbk" gives "gbk".
std::optional<std::string_view> charset_in_content(std::string_view content) {
  // Searches for "charset" followed, after optional spaces, by "=". A "charset" without "=" is
  // skipped and the search resumes after it, so "charset; charset=gbk" still finds "gbk".
  std::size_t at = 0;
  for (;;) {
    while (at < content.size() && !starts_with_ignoring_case(content.substr(at), "charset")) ++at;
    if (at >= content.size()) return std::nullopt;
    at += 7;
    while (at < content.size() && is_html_space(content[at])) ++at;
    if (at < content.size() && content[at] == '=') break;
  }
  ++at;
  while (at < content.size() && is_html_space(content[at])) ++at;
  // Nothing after the "=" means no label.
  if (at >= content.size()) return std::nullopt;
  const char quote = content[at];
  // A quoted label needs its closing quote; an unclosed one declares nothing.
  if (quote == '"' || quote == '\'') {
    const std::size_t close = content.find(quote, at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return content.substr(at + 1, close - at - 1);
  }
  // Unquoted, the label ends at a space or ";": "charset = euc-kr ; x" gives "euc-kr".
  std::size_t end = at;
  while (end < content.size() && !is_html_space(content[end]) && content[end] != ';') ++end;
  return content.substr(at, end - at);
}

class Prescan {
 public:
  // Cutting the view here bounds every later check by the window; a meta starting at byte 1030 is
  // never seen.
  explicit Prescan(std::string_view bytes) : bytes_(bytes.substr(0, kHtmlPrescanBytes)) {}

  std::optional<std::string_view> run() {
    while (at_ < bytes_.size()) {
      const std::string_view rest = bytes_.substr(at_);
      // "<!--" is checked before the other "<!" forms so a comment ends only at "-->", not at the
      // first ">".
      if (rest.starts_with("<!--")) {
        // "<!-->" closes at once: the dashes of the opening count.
        const std::size_t close = rest.find("-->", 2);
        if (close == std::string_view::npos) return std::nullopt;
        // Leaves at_ on the final '>' of "-->"; the shared ++at_ below steps past it.
        at_ += close + 2;
      } else if (starts_with_ignoring_case(rest, "<meta") && rest.size() > 5 && (is_html_space(rest[5]) || rest[5] == '/')) {
        at_ += 6;
        const Meta meta = read_meta();
        // A meta cut off by the window ends the scan with no answer; a meta that declares nothing
        // lets the scan continue after its '>'.
        if (meta.ended) return std::nullopt;
        if (meta.declares) return meta.encoding;
      } else if (rest[0] == '<' && ((rest.size() > 1 && is_letter(rest[1])) ||
                                    (rest.size() > 2 && rest[1] == '/' && is_letter(rest[2])))) {
        while (at_ < bytes_.size() && !is_html_space(bytes_[at_]) && bytes_[at_] != '>') ++at_;
        // Other start and end tags: the name is skipped, then the attributes are read and dropped.
        // A '>' or "<meta" inside a quoted value, as in title="<meta charset=gbk>", is therefore
        // not taken for markup.
        Attribute attribute;
        Found found;
        while ((found = next_attribute(attribute)) == Found::Attribute) {
        }
        if (found == Found::End) return std::nullopt;
      } else if (rest.starts_with("<!") || rest.starts_with("</") || rest.starts_with("<?")) {
        // Remaining "<!", "</" and "<?" forms are skipped to the first '>', so an XML
        // declaration's encoding is never read.
        const std::size_t close = rest.find('>');
        if (close == std::string_view::npos) return std::nullopt;
        at_ += close;
      }
      // Steps past the '>' each branch stops on, or past a plain text byte.
      ++at_;
    }
    return std::nullopt;
  }

 private:
  enum class Found { Attribute, None, End };

  struct Attribute {
    std::string name;
    std::string value;
  };

  struct Meta {
    bool ended = false;     // the bytes ran out inside the element
    bool declares = false;  // it declares `encoding`
    std::string_view encoding;
  };

  Meta read_meta() {
    std::vector<std::string> seen;
    bool got_pragma = false;
    // Unset until a usable content charset or a charset attribute is met. NeedPragma demands
    // http-equiv content-type; NoPragma does not.
    enum { Unset, NeedPragma, NoPragma } need_pragma = Unset;
    std::optional<std::string_view> charset;
    bool charset_named = false;
    Attribute attribute;
    for (;;) {
      const Found found = next_attribute(attribute);
      if (found == Found::End) return Meta{true};
      if (found == Found::None) break;
      // Only the first occurrence of a name counts: in charset="bogus" charset="gbk" the second is
      // dropped.
      if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end()) continue;
      seen.push_back(attribute.name);
      if (attribute.name == "http-equiv") {
        // Values arrive lower-cased, so "Content-Type" matches.
        if (attribute.value == "content-type") got_pragma = true;
      } else if (attribute.name == "content") {
        const std::optional<std::string_view> label = charset_in_content(attribute.value);
        const std::optional<std::string_view> named = label ? encoding_for_label(*label) : std::nullopt;
        // A content charset is taken only when its label is known and no charset was named before.
        if (named && !charset_named) {
          charset = named;
          charset_named = true;
          need_pragma = NeedPragma;
        }
      } else if (attribute.name == "charset") {
        // Set even for an unknown label, which leaves charset empty and so declares nothing.
        charset = encoding_for_label(attribute.value);
        charset_named = true;
        need_pragma = NoPragma;
      }
    }
    if (need_pragma == Unset || (need_pragma == NeedPragma && !got_pragma) || !charset) return Meta{};
    if (*charset == "UTF-16BE" || *charset == "UTF-16LE") return Meta{false, true, "UTF-8"};
    if (*charset == "x-user-defined") return Meta{false, true, "windows-1252"};
    return Meta{false, true, *charset};
  }

  // One attribute of the element being read, names and values in lower case; None at its ">",
  // End when the bytes run out first.
  Found next_attribute(Attribute& attribute) {
    // Cleared first so a previous attribute's value never carries over.
    attribute.name.clear();
    attribute.value.clear();
    while (more() && (is_html_space(here()) || here() == '/')) ++at_;
    if (!more()) return Found::End;
    if (here() == '>') return Found::None;
    for (;;) {
      if (!more()) return Found::End;
      const char c = here();
      // An '=' starts the value only after at least one name character; a leading '=' becomes part
      // of the name.
      if (c == '=' && !attribute.name.empty()) break;
      if (is_html_space(c)) {
        while (more() && is_html_space(here())) ++at_;
        if (!more()) return Found::End;
        // A name followed by spaces and no '=' is an attribute without a value; at_ is left on the
        // next name.
        if (here() != '=') return Found::Attribute;
        break;
      }
      // '/' or '>' ends a valueless name; at_ stays on it, so the next call sees a '>' and reports
      // None.
      if (c == '/' || c == '>') return Found::Attribute;
      attribute.name.push_back(lower(c));
      ++at_;
    }
    ++at_;  // the "="
    while (more() && is_html_space(here())) ++at_;
    if (!more()) return Found::End;
    const char first = here();
    // A quoted value runs to the same quote, lowered. An unclosed quote runs to the window's end
    // and gives End.
    if (first == '"' || first == '\'') {
      for (++at_; more(); ++at_) {
        if (here() == first) {
          ++at_;
          return Found::Attribute;
        }
        attribute.value.push_back(lower(here()));
      }
      return Found::End;
    }
    // An '=' directly followed by '>' gives an empty value and leaves the '>' for the next call.
    if (first == '>') return Found::Attribute;
    // An unquoted value ends at a space or '>', and the '>' is left in place.
    for (; more(); ++at_) {
      if (is_html_space(here()) || here() == '>') return Found::Attribute;
      attribute.value.push_back(lower(here()));
    }
    return Found::End;
  }

  bool more() const { return at_ < bytes_.size(); }
  char here() const { return bytes_[at_]; }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string_view> prescan_html_encoding(std::string_view bytes) { return Prescan(bytes).run(); }

}  // namespace tovalen::webview
