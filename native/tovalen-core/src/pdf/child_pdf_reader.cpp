#include "pdf/child_pdf_reader.h"

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/limited_child.h"

namespace tovalen {
namespace {

// The child's answer is a series of records: one tag byte, an 8-byte little-endian length and
// that many bytes.
enum Tag : char {
  kLoadFailed = 'E',  // the parser's description
  kPage = 'P',        // one page's text, pages in order
  kUnreadablePage = 'U',
  kDone = 'D',  // the answer is complete
};

std::string record(char tag, std::string_view bytes) {
  std::string out(1, tag);
  std::uint64_t size = bytes.size();
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  out.append(bytes);
  return out;
}

// The child: everything the snapshot will ask of the document, asked here.
int parse_in_child(const PdfReader& parser, std::string_view bytes, platform::ChildOutput& out) {
  PdfLoad loaded = parser.load(bytes);
  if (!loaded.document) return out.write(record(kLoadFailed, loaded.error)) && out.write(record(kDone, {})) ? 0 : 1;
  const std::size_t pages = loaded.document->page_count();
  for (std::size_t p = 1; p <= pages; ++p) {
    const std::optional<std::string> text = loaded.document->page_text(p);
    if (!out.write(text ? record(kPage, *text) : record(kUnreadablePage, {}))) return 1;
  }
  return out.write(record(kDone, {})) ? 0 : 1;
}

class ParsedPdfDocument final : public PdfDocument {
 public:
  explicit ParsedPdfDocument(std::vector<std::optional<std::string>> pages) : pages_(std::move(pages)) {}
  std::size_t page_count() const override { return pages_.size(); }
  std::optional<std::string> page_text(std::size_t number) const override {
    if (number == 0 || number > pages_.size()) return std::nullopt;
    return pages_[number - 1];
  }

 private:
  std::vector<std::optional<std::string>> pages_;
};

std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// Why the child gave no complete answer, in the words of bad_pdf's message.
std::string failure_description(const platform::ChildOutcome& outcome, const PdfParseLimits& limits) {
  switch (outcome.end) {
    case platform::ChildEnd::TimedOut:
      return "解析超过 " + std::to_string(limits.wall.count() / 1000) + " 秒仍未结束，已终止（疑似解压炸弹）";
    case platform::ChildEnd::OutputTooLarge:
      return "页面文本超过 " + mebibytes(limits.text_bytes) + "，已终止（疑似解压炸弹）";
    case platform::ChildEnd::NotStarted:
      return std::string("无法启动解析进程：") + std::strerror(outcome.error);
    case platform::ChildEnd::Signalled:
      if (outcome.signal == SIGXCPU || outcome.signal == SIGKILL) {
        return "解析用尽 " + std::to_string(limits.cpu_seconds) + " 秒 CPU 时间，已终止（疑似解压炸弹）";
      }
      return "解析进程异常终止（信号 " + std::to_string(outcome.signal) + "），多半是内存超过 " +
             mebibytes(limits.memory_bytes) + " 上限（疑似解压炸弹）或解析器崩溃";
    case platform::ChildEnd::Exited:
      break;
  }
  return "解析进程异常结束（状态 " + std::to_string(outcome.exit_code) + "），多半是内存超过 " +
         mebibytes(limits.memory_bytes) + " 上限或解析器崩溃";
}

}  // namespace

PdfParseLimits pdf_parse_limits(std::uint64_t file_bytes, const PdfTimeBudget& budget) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const std::uint64_t mib = file_bytes / kMiB + (file_bytes % kMiB != 0 ? 1 : 0);
  const auto seconds = [mib](std::uint32_t floor, std::uint32_t per_mib) -> std::uint32_t {
    if (per_mib != 0 && mib > (UINT32_MAX - floor) / per_mib) return UINT32_MAX;
    return static_cast<std::uint32_t>(floor + mib * per_mib);
  };
  return PdfParseLimits{std::uint64_t{1} << 30, seconds(budget.cpu_floor_seconds, budget.cpu_seconds_per_mib),
                        std::chrono::seconds(seconds(budget.wall_floor_seconds, budget.wall_seconds_per_mib)),
                        std::uint64_t{1} << 30};
}

PdfLoad ChildPdfReader::load(std::string_view bytes) const {
  platform::ChildLimits limits;
  limits.memory_bytes = limits_.memory_bytes;
  limits.cpu_seconds = limits_.cpu_seconds;
  limits.wall = limits_.wall;
  limits.output_bytes = limits_.text_bytes;
  const platform::ChildOutcome outcome = platform::run_limited_child(
      limits, [&](platform::ChildOutput& out) { return parse_in_child(parser_, bytes, out); });

  std::vector<std::optional<std::string>> pages;
  std::optional<std::string> load_error;
  bool done = false;
  std::string_view rest = outcome.output;
  while (!done && rest.size() >= 9) {
    const char tag = rest[0];
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size |= std::uint64_t{static_cast<unsigned char>(rest[1 + i])} << (8 * i);
    rest.remove_prefix(9);
    if (size > rest.size()) break;
    const std::string_view body = rest.substr(0, static_cast<std::size_t>(size));
    rest.remove_prefix(static_cast<std::size_t>(size));
    switch (tag) {
      case kLoadFailed: load_error = std::string(body); break;
      case kPage: pages.emplace_back(std::string(body)); break;
      case kUnreadablePage: pages.emplace_back(std::nullopt); break;
      case kDone: done = true; break;
      default: break;
    }
  }
  if (!done || outcome.end != platform::ChildEnd::Exited || outcome.exit_code != 0) {
    return PdfLoad{nullptr, failure_description(outcome, limits_)};
  }
  if (load_error) return PdfLoad{nullptr, std::move(*load_error)};
  return PdfLoad{std::make_unique<ParsedPdfDocument>(std::move(pages)), {}};
}

}  // namespace tovalen
