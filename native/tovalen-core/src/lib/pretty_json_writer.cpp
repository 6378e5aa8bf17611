#include "lib/pretty_json_writer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/utf8.h"

namespace tovalen {
namespace {

// True for the bytes a JSON string cannot hold as they are.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Whether any of the eight bytes in `w` may need escaping (exact when none does; a byte
// after one that does may be flagged too, which only costs a closer look).
constexpr bool word_needs_escape(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  const bool below_space = ((w - kOnes * 0x20) & ~w & kHighs) != 0;
  return below_space || has_zero_byte(w ^ (kOnes * '"')) || has_zero_byte(w ^ (kOnes * '\\'));
}

template <class J>
std::optional<std::string> write(const J& value) {
  std::string out;
  try {
    PrettyJsonOut writer(out);
    if (!writer.value(value, 0)) return std::nullopt;
    if (writer.unusual()) return value.dump(2, ' ', false, J::error_handler_t::strict);
  } catch (const typename J::exception&) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

// Containers are walked with a stack of their own rather than by recursion, so that no value,
// however deeply nested, can exhaust the thread's stack.
template <class J>
bool PrettyJsonOut::value(const J& root, std::size_t depth) {
  struct Open {
    typename J::const_iterator next, end;
    std::size_t depth;
    bool object;
    bool started = false;
  };
  std::vector<Open> open;
  const J* v = &root;
  for (;;) {
    if (v->is_structured() && !v->empty()) {
      out_ += v->is_object() ? "{\n" : "[\n";
      open.push_back(Open{v->cbegin(), v->cend(), depth, v->is_object()});
    } else if (!scalar(*v)) {
      return false;
    }
    // The next member or element to write, closing every container that has none left.
    for (;;) {
      if (open.empty()) return true;
      Open& top = open.back();
      if (top.next == top.end) {
        out_ += '\n';
        indent(top.depth);
        out_ += top.object ? '}' : ']';
        open.pop_back();
        continue;
      }
      if (top.started) out_ += ",\n";
      top.started = true;
      indent(top.depth + 1);
      if (top.object) {
        if (!string(top.next.key())) return false;
        out_ += ": ";
      }
      v = &*top.next;
      ++top.next;
      depth = top.depth + 1;
      break;
    }
  }
}

template <class J>
bool PrettyJsonOut::scalar(const J& v) {
  switch (v.type()) {
    case nlohmann::detail::value_t::object:
      out_ += "{}";
      return true;
    case nlohmann::detail::value_t::array:
      out_ += "[]";
      return true;
    case nlohmann::detail::value_t::string:
      return string(v.template get_ref<const typename J::string_t&>());
    case nlohmann::detail::value_t::boolean:
      out_ += v.template get<bool>() ? "true" : "false";
      return true;
    case nlohmann::detail::value_t::number_integer:
      integer(v.template get<std::int64_t>());
      return true;
    case nlohmann::detail::value_t::number_unsigned:
      integer(v.template get<std::uint64_t>());
      return true;
    case nlohmann::detail::value_t::null:
      out_ += "null";
      return true;
    case nlohmann::detail::value_t::number_float:
      // The library's shortest round-trip form, so that the text stays the same.
      out_ += v.dump();
      return true;
    default:
      // Binary and discarded values never occur in our results.
      unusual_ = true;
      return true;
  }
}

namespace {

// The characters of `s` escaped onto `out`, without quotes.
void escape_json_onto(std::string& out, std::string_view s) {
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Skip eight plain bytes at a time.
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (word_needs_escape(w)) break;
      i += 8;
    }
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (!needs_escape(c)) continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
}

}  // namespace

bool PrettyJsonOut::string(std::string_view s, bool in_pieces) {
  if (!utf8::is_valid(s)) return false;
  out_ += '"';
  // Escaping works byte by byte (a character of several bytes is copied as it is), so the
  // string may be cut anywhere: a long one goes on in pieces of about kPassOnBytes.
  const std::size_t step = in_pieces && sink_ != nullptr ? kPassOnBytes : s.size();
  for (std::size_t at = 0; at < s.size(); at += step) {
    escape_json_onto(out_, s.substr(at, step));
    if (in_pieces) pass_on_if_large();
  }
  out_ += '"';
  return true;
}

template <class Int>
void PrettyJsonOut::integer(Int n) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  out_.append(buf, static_cast<std::size_t>(end - buf));
}

template bool PrettyJsonOut::value<json>(const json&, std::size_t);
template bool PrettyJsonOut::value<ordered_json>(const ordered_json&, std::size_t);

std::optional<std::string> write_pretty_json(const json& value) { return write(value); }
std::optional<std::string> write_pretty_json(const ordered_json& value) { return write(value); }

std::optional<std::string> write_pretty_json(const json& object, std::string_view key, const MemberWriter& member,
                                             const TextSink* sink) {
  if (!object.is_object() || !object.contains(key)) return write(object);
  std::string out;
  PrettyJsonOut writer(out, sink);
  out += "{\n";
  bool first = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    writer.indent(1);
    if (!writer.string(it.key())) return std::nullopt;
    out += ": ";
    const bool written = it.key() == key ? member(writer, 1) : writer.value(it.value(), 1);
    if (!written) return std::nullopt;
  }
  out += "\n}";
  if (writer.unusual()) return std::nullopt;
  return out;
}

}  // namespace tovalen
