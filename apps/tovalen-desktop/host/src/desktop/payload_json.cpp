#include "desktop/payload_json.h"

#include <vector>

#include "lib/utf8.h"

namespace tovalen::desktop {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<json> read() {
    json root;
    // The containers still open, outermost first; `slot` is where the next value goes. Object
    // members never move once made, and an array is never appended to while a value inside it
    // is still being read, so the pointers stay valid. Nothing recurses: any depth reads.
    std::vector<json*> open;
    json* slot = &root;
    for (;;) {
      skip_space();
      const Step step = value(slot, open);
      if (step == Step::Failed) return std::nullopt;
      if (step == Step::Opened) continue;
      // Close what is complete, then find the next slot.
      for (slot = nullptr; slot == nullptr;) {
        skip_space();
        if (open.empty()) {
          if (pos_ != text_.size()) return std::nullopt;
          return root;
        }
        json& container = *open.back();
        const char close = container.is_object() ? '}' : ']';
        if (at(close)) {
          ++pos_;
          open.pop_back();
        } else if (at(',')) {
          ++pos_;
          skip_space();
          slot = container.is_object() ? member(container) : element(container);
          if (slot == nullptr) return std::nullopt;
        } else {
          return std::nullopt;
        }
      }
    }
  }

 private:
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  enum class Step { Done, Opened, Failed };

  // A value into `slot`. A container that is not empty is left open (Opened), with `slot` set
  // to its first member or element.
  Step value(json*& slot, std::vector<json*>& open) {
    if (pos_ >= text_.size()) return Step::Failed;
    bool done = false;
    switch (text_[pos_]) {
      case '{':
      case '[': {
        const bool object = text_[pos_] == '{';
        ++pos_;
        *slot = object ? json::object() : json::array();
        skip_space();
        if (at(object ? '}' : ']')) {
          ++pos_;
          return Step::Done;
        }
        open.push_back(slot);
        slot = object ? member(*slot) : element(*slot);
        return slot != nullptr ? Step::Opened : Step::Failed;
      }
      case '"':
        *slot = json::string_t();
        done = string(slot->get_ref<json::string_t&>());
        break;
      case 't':
        done = word("true", json(true), *slot);
        break;
      case 'f':
        done = word("false", json(false), *slot);
        break;
      case 'n':
        done = word("null", json(nullptr), *slot);
        break;
      default:
        done = number(*slot);
    }
    return done ? Step::Done : Step::Failed;
  }

  // "key": in an object; the new member's slot (an earlier member of that key is replaced).
  json* member(json& object) {
    std::string key;
    if (!at('"') || !string(key)) return nullptr;
    skip_space();
    if (!at(':')) return nullptr;
    ++pos_;
    skip_space();
    json& slot = object[std::move(key)];
    slot = nullptr;
    return &slot;
  }

  json* element(json& array) {
    array.push_back(nullptr);
    return &array.back();
  }

  bool word(std::string_view expected, json made, json& slot) {
    if (text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    slot = std::move(made);
    return true;
  }

  // The JSON grammar of a number, then the JSON library's own reading of those few characters.
  bool number(json& slot) {
    const std::size_t start = pos_;
    const auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (at('-')) ++pos_;
    if (at('0')) {
      ++pos_;
    } else if (digits() == 0) {
      return false;
    }
    if (at('.')) {
      ++pos_;
      if (digits() == 0) return false;
    }
    if (at('e') || at('E')) {
      ++pos_;
      if (at('+') || at('-')) ++pos_;
      if (digits() == 0) return false;
    }
    json read = json::parse(text_.substr(start, pos_ - start), nullptr, false);
    if (read.is_discarded()) return false;  // out of range
    slot = std::move(read);
    return true;
  }

  // A string at the opening quote, decoded into `out`, which is sized for it once.
  bool string(std::string& out) {
    const std::size_t start = ++pos_;
    std::size_t end = start;
    while (end < text_.size() && text_[end] != '"') {
      const auto byte = static_cast<unsigned char>(text_[end]);
      if (byte < 0x20) return false;
      end += byte == '\\' ? 2 : 1;
    }
    if (end >= text_.size()) return false;
    const std::string_view raw = text_.substr(start, end - start);
    if (!utf8::is_valid(raw)) return false;
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] != '\\') {
        const std::size_t next = raw.find('\\', i);
        const std::size_t stop = next == std::string_view::npos ? raw.size() : next;
        out.append(raw.data() + i, stop - i);
        i = stop;
        continue;
      }
      const char kind = raw[i + 1];
      i += 2;
      switch (kind) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t unit = 0;
          if (!code_unit(raw, i, unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low = 0;
            if (raw.substr(i, 2) != "\\u") return false;
            i += 2;
            if (!code_unit(raw, i, low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          utf8::append_scalar(out, unit);
          break;
        }
        default:
          return false;
      }
    }
    pos_ = end + 1;
    return true;
  }

  // Four hexadecimal digits at `i`.
  static bool code_unit(std::string_view raw, std::size_t& i, char32_t& unit) {
    if (i + 4 > raw.size()) return false;
    unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int digit = hex_digit(raw[i + k]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    i += 4;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<json> read_payload_json(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // as the JSON library does
  try {
    return Reader(text).read();
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace tovalen::desktop
