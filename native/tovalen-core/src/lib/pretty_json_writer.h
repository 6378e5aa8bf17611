// The pretty JSON text of a value, written in one pass into one string: two-space indent, one
// member per line, UTF-8 kept as is, control characters escaped. The bytes are exactly those of
// nlohmann's dump(2) with strict UTF-8 handling; this writer exists because inspection results
// of large documents are tens of thousands of strings and the library's escaping walks them a
// code point at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen {

// None when a string or key holds invalid UTF-8.
std::optional<std::string> write_pretty_json(const json& value);
std::optional<std::string> write_pretty_json(const ordered_json& value);

// Where a long text goes piece by piece as it is written, so that it never has to be held
// whole (a large inspection's answer is several times its document).
using TextSink = std::function<void(std::string_view piece)>;

// Text under construction, for callers that write part of a value themselves.
class PrettyJsonOut {
 public:
  explicit PrettyJsonOut(std::string& out, const TextSink* sink = nullptr) : out_(out), sink_(sink) {}

  // A value whose first line starts where the text stands now and whose nested lines are
  // indented for `depth`. False when a string holds invalid UTF-8. Any nesting depth is
  // written without recursion.
  template <class J>
  bool value(const J& v, std::size_t depth);
  // A quoted, escaped string; false (nothing written) when it is not valid UTF-8. `in_pieces`:
  // with a sink, a string longer than 1 MiB is handed on in pieces of about that size as it is
  // escaped (see pass_on_if_large), so that a text of tens of MB is never held whole twice.
  bool string(std::string_view s, bool in_pieces = false);
  void raw(std::string_view text) { out_ += text; }
  void indent(std::size_t depth) { out_.append(depth * 2, ' '); }

  // A binary or discarded value was met: the library has to write the whole value.
  bool unusual() const { return unusual_; }

  // With a sink, hands it the text written so far once that passes 1 MiB, and starts again
  // empty. Call it where the text may be cut: between two array elements, or inside a string
  // (`string` with `in_pieces`) once nothing that follows can fail.
  void pass_on_if_large() {
    if (sink_ != nullptr && out_.size() >= kPassOnBytes) {
      (*sink_)(out_);
      out_.clear();
    }
  }

 private:
  // Anything but a non-empty array or object.
  template <class J>
  bool scalar(const J& v);
  template <class Int>
  void integer(Int n);

  static constexpr std::size_t kPassOnBytes = std::size_t{1} << 20;

  std::string& out_;
  const TextSink* sink_ = nullptr;
  bool unusual_ = false;
};

// Writes a JSON object whose member `key` is written by `member` rather than taken from
// `object` (where it stands as a placeholder, so that it keeps its place among the keys).
// `member` writes the member's value at nesting depth 1 and returns false to fail the whole
// text. None on invalid UTF-8 or when `member` fails.
// With `sink`, the pieces `member` passes on (PrettyJsonOut::pass_on_if_large) go to the sink
// and the text returned is what follows the last of them; a caller that gives a sink must know
// that the text will be written (no invalid UTF-8, a member that does not fail).
using MemberWriter = std::function<bool(PrettyJsonOut& out, std::size_t depth)>;
std::optional<std::string> write_pretty_json(const json& object, std::string_view key, const MemberWriter& member,
                                             const TextSink* sink = nullptr);

}  // namespace tovalen
