#include "inspect/text_snapshot.h"

#include <algorithm>
#include <optional>

#include "inspect/snapshot_budget.h"
#include "lib/cancellation.h"
#include "lib/utf8.h"

namespace tovalen {
namespace {

constexpr std::size_t kHeadingChars = 48;
constexpr std::string_view kIdPrefix = "document:";
constexpr std::string_view kLabelPrefix = "文本块 ";
// Validity is checked a slice at a time, so that an inspection given up stops within one slice
// instead of after the whole file.
constexpr std::size_t kCheckSlice = std::size_t{1} << 20;

// Whether the text is valid UTF-8, or cancelled_error() once the work has been given up. Each
// slice ends before a continuation byte (at most three are stepped back over), so that a
// sequence cut by a slice's end is checked whole in the next one: a slice that starts with a
// continuation byte is invalid, as the same bytes are in the whole.
Result<bool> is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (cancel_requested()) return cancelled_error();
    std::size_t end = std::min(text.size(), pos + kCheckSlice);
    for (int back = 0; back < 3 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) {
      --end;
    }
    if (!utf8::is_valid(text.substr(pos, end - pos))) return false;
    pos = end;
  }
  return true;
}

std::string_view strip_trailing(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Calls `fn` for each line: split at line feeds, a carriage return right before a line feed
// belongs to the break, and a final line feed starts no extra line.
template <class Fn>
std::size_t for_each_line(std::string_view text, Fn&& fn) {
  std::size_t count = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::size_t line_end = end;
    if (end < text.size() && line_end > pos && text[line_end - 1] == '\r') --line_end;
    fn(text.substr(pos, line_end - pos));
    ++count;
    pos = next;
  }
  return count;
}

std::string heading_of(std::string_view block) {
  if (block.empty()) return {};
  std::string_view first = block.substr(0, block.find('\n'));
  first = utf8::trim(first);
  if (first.empty() || first.front() != '#') return {};
  while (!first.empty() && first.front() == '#') first.remove_prefix(1);
  first = utf8::trim(first);
  return std::string(utf8::take_scalars(first, kHeadingChars));
}

// Joins a block's non-blank lines with line feeds and cuts the block into pieces of exactly
// kMaxBlockChars scalar values (the last holds the rest) while it grows: each piece is charged
// to the budget as it is made, so a block of one huge line is refused once the budget is spent
// instead of being held whole first. Without a list to keep them in, the pieces are only
// measured: each is charged with the least its unit will cost (a label without heading).
class BlockCutter {
 public:
  BlockCutter(std::vector<std::string>* blocks, MemoryBudget& budget) : blocks_(blocks), budget_(budget) {}

  Status add_line(std::string_view line) {
    if (started_) TOVALEN_TRY(add("\n"));
    started_ = true;
    return add(line);
  }

  // The block's last piece; a block without lines adds nothing.
  Status end_block() {
    started_ = false;
    if (piece_bytes_ == 0) return ok_status();
    return emit();
  }

 private:
  Status add(std::string_view text) {
    while (!text.empty()) {
      if (scalars_ == kMaxBlockChars) TOVALEN_TRY(emit());  // more follows: the full piece is done
      const std::size_t n = utf8::prefix_bytes(text, kMaxBlockChars - scalars_);
      scalars_ += utf8::count_scalars(text.substr(0, n));
      piece_bytes_ += n;
      if (blocks_ != nullptr) piece_.append(text.substr(0, n));
      text.remove_prefix(n);
    }
    return ok_status();
  }

  Status emit() {
    TOVALEN_TRY(budget_.charge(piece_bytes_ + sizeof(std::string)));
    ++pieces_;
    if (blocks_ != nullptr) {
      blocks_->emplace_back(piece_);  // a string of the piece's own size; the buffer is reused
      piece_.clear();
    } else {
      const std::string n = std::to_string(pieces_);
      TOVALEN_TRY(budget_.charge(kUnitRecordBytes + (kIdPrefix.size() + n.size()) + (kLabelPrefix.size() + n.size())));
    }
    piece_bytes_ = 0;
    scalars_ = 0;
    return ok_status();
  }

  std::vector<std::string>* blocks_;
  MemoryBudget& budget_;
  std::string piece_;
  std::size_t piece_bytes_ = 0;
  std::size_t scalars_ = 0;
  std::size_t pieces_ = 0;
  bool started_ = false;
};

// Cuts the text's blocks into `blocks` (or only measures them, without a list); the number of
// lines, or the budget's refusal.
Result<std::size_t> cut_blocks(std::string_view text, std::vector<std::string>* blocks, MemoryBudget& budget) {
  BlockCutter cutter(blocks, budget);
  std::optional<CoreError> failure;  // the first refusal of the budget; later lines are skipped
  auto keep = [&](Status status) {
    if (!status) failure = std::move(status).error();
  };
  const std::size_t lines = for_each_line(text, [&](std::string_view line) {
    if (failure) return;
    if (utf8::has_non_white_space(line)) {
      keep(cutter.add_line(strip_trailing(line, "\r")));
    } else {
      keep(cutter.end_block());
    }
  });
  if (!failure) keep(cutter.end_block());
  if (failure) return std::move(*failure);
  return lines;
}

}  // namespace

Result<BuiltUnits> build_text_snapshot(const BuildInput& input) {
  // Valid UTF-8 (the usual case) is read where it lies; only a file with broken sequences is
  // copied, with each replaced.
  std::string repaired;
  std::string_view text = input.bytes;
  auto valid = is_valid_utf8(text);
  if (!valid) return std::move(valid).error();
  if (!*valid) {
    repaired = utf8::decode_lossy(text);
    text = repaired;
  }

  // A first pass measures the pieces against a copy of the budget: a text whose snapshot cannot
  // fit is refused before any of it is copied (the window's ceiling is far below what a large
  // file or millions of tiny blocks need).
  MemoryBudget measured = input.budget;
  TOVALEN_TRY(cut_blocks(text, nullptr, measured));

  std::vector<std::string> blocks;
  auto lines = cut_blocks(text, &blocks, input.budget);
  if (!lines) return std::move(lines).error();
  if (blocks.empty()) blocks.emplace_back();

  BuiltUnits out;
  out.units.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string heading = heading_of(blocks[i]);
    std::string label = std::string(kLabelPrefix) + n;
    if (!heading.empty()) label += " · " + heading;
    Unit unit = make_unit(std::string(kIdPrefix) + n, std::move(label), std::move(blocks[i]));
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    out.units.push_back(std::move(unit));
  }
  out.summary = {{"lines", *lines},
                 {"chars", utf8::count_scalars(text)},
                 {"blocks", out.units.size()},
                 {"maxBlockChars", kMaxBlockChars}};
  return out;
}

}  // namespace tovalen
