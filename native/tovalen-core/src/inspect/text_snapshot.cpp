#include "inspect/text_snapshot.h"

#include "inspect/snapshot_budget.h"
#include <optional>

#include "lib/utf8.h"

namespace tovalen {
namespace {

constexpr std::size_t kHeadingChars = 48;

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

}  // namespace

Status split_text_blocks(std::vector<std::string>& blocks, std::string_view text, MemoryBudget& budget) {
  while (!text.empty()) {
    const std::size_t n = utf8::prefix_bytes(text, kMaxBlockChars);
    TOVALEN_TRY(budget.charge_text(text.substr(0, n)));
    blocks.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return ok_status();
}

Result<BuiltUnits> build_text_snapshot(const BuildInput& input) {
  const std::string text = utf8::decode_lossy(input.bytes);

  std::vector<std::string> blocks;
  std::string current;
  std::optional<CoreError> failure;  // the first refusal of the budget; later lines are skipped
  auto flush = [&] {
    if (failure) return;
    if (auto split = split_text_blocks(blocks, strip_trailing(current, "\r\n"), input.budget); !split) {
      failure = std::move(split).error();
    }
    current.clear();
  };
  const std::size_t lines = for_each_line(text, [&](std::string_view line) {
    if (failure) return;
    if (utf8::has_non_white_space(line)) {
      if (!current.empty()) current.push_back('\n');
      current.append(strip_trailing(line, "\r"));
    } else {
      flush();
    }
  });
  flush();
  if (failure) return std::move(*failure);
  if (blocks.empty()) blocks.emplace_back();

  BuiltUnits out;
  out.units.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string heading = heading_of(blocks[i]);
    std::string label = heading.empty() ? "文本块 " + n : "文本块 " + n + " · " + heading;
    Unit unit = make_unit("document:" + n, std::move(label), std::move(blocks[i]));
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    out.units.push_back(std::move(unit));
  }
  out.summary = {{"lines", lines},
                 {"chars", utf8::count_scalars(text)},
                 {"blocks", out.units.size()},
                 {"maxBlockChars", kMaxBlockChars}};
  return out;
}

}  // namespace tovalen
