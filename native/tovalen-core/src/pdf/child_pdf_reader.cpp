/*
 * Parses PDFs in a separate, limited process and turns its outcome into a PdfLoad.
 * pdf_parse_limits derives the limits from the file size and a time budget, and ChildPdfReader
 * hands them to the child along with the program and library names. A reader that cannot start or
 * load its library becomes an internal error. A broken limit, a crash or an incomplete answer
 * becomes a failed load with a description.
 */
#include "pdf/child_pdf_reader.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_answer.h"
#include "pdf/pdf_plugin_abi.h"
#include "pdf/plugin_pdf_reader.h"
#include "platform/limited_child.h"
#include "platform/path_text.h"
#include "platform/plugin.h"

namespace tovalen {
namespace {

constexpr std::string_view kReaderProgram = "tovalen-pdf-reader";

class ParsedPdfDocument final : public PdfDocument {
 public:
  explicit ParsedPdfDocument(std::vector<std::optional<std::string>> pages) : pages_(std::move(pages)) {}
  std::size_t page_count() const override { return pages_.size(); }
  // Pages are numbered from 1, so 0 or a number past the last page gives nullopt. A page the
  // parser gave no text for is nullopt too.
  std::optional<std::string> page_text(std::size_t number) const override {
    if (number == 0 || number > pages_.size()) return std::nullopt;
    return pages_[number - 1];
  }

 private:
  std::vector<std::optional<std::string>> pages_;
};

// Rounds down to whole MiB: 64 << 20 prints "64 MB".
std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// Why the child gave no complete answer, in the words of bad_pdf's message.
std::string failure_description(const platform::ChildOutcome& outcome, const PdfParseLimits& limits) {
  switch (outcome.end) {
    case platform::ChildEnd::TimedOut:
      // wall is in milliseconds, so dividing by 1000 gives whole seconds: 3000 ms prints 3.
      return "解析超过 " + std::to_string(limits.wall.count() / 1000) + " 秒仍未结束，已终止（疑似解压炸弹）";
    case platform::ChildEnd::OutputTooLarge:
      return "页面文本超过 " + mebibytes(limits.text_bytes) + "，已终止（疑似解压炸弹）";
    case platform::ChildEnd::Stopped:
      return "不再需要这次解析，已终止";
    case platform::ChildEnd::NotStarted:
      return std::string("无法启动解析进程：") + std::strerror(outcome.error);
    case platform::ChildEnd::Signalled:
      // Both SIGXCPU and SIGKILL are reported as the CPU limit; any other signal is reported with
      // its number.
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
  // The file size in whole MiB, rounded up: 1 byte is 1, 1 MiB is 1, and 1 MiB + 1 is 2.
  const std::uint64_t mib = file_bytes / kMiB + (file_bytes % kMiB != 0 ? 1 : 0);
  // A cap of 0 is no cap; a cap below the floor leaves the floor.
  const auto seconds = [mib](std::uint32_t floor, std::uint32_t per_mib, std::uint32_t cap) -> std::uint32_t {
    std::uint64_t total = floor;
    // When floor + mib * per_mib would pass UINT64_MAX, the total saturates instead of wrapping
    // and is later cut to the cap or UINT32_MAX. With the default CPU budget, 26 MiB gives 30 + 26
    // * 2 = 82 seconds, and 45 MiB reaches the cap of 120.
    if (per_mib != 0) total = mib > (UINT64_MAX - floor) / per_mib ? UINT64_MAX : floor + mib * per_mib;
    if (cap != 0) total = std::min<std::uint64_t>(total, std::max(cap, floor));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
  };
  return PdfParseLimits{
      std::uint64_t{1} << 30,
      seconds(budget.cpu_floor_seconds, budget.cpu_seconds_per_mib, budget.cpu_cap_seconds),
      std::chrono::seconds(seconds(budget.wall_floor_seconds, budget.wall_seconds_per_mib, budget.wall_cap_seconds)),
      std::uint64_t{1} << 30};
}

Result<PdfReaderProgram> installed_pdf_reader() {
  const std::optional<std::string> dir = platform::executable_directory();
  if (!dir) return pdf_reader_unavailable(kReaderProgram, "找不到程序所在的文件夹");
  return PdfReaderProgram{platform::join_path(*dir, kReaderProgram), TOVALEN_PDF_PLUGIN_FILE};
}

platform::ChildLimits ChildPdfReader::child_limits() const {
  platform::ChildLimits limits;
  limits.memory_bytes = limits_.memory_bytes;
  limits.cpu_seconds = limits_.cpu_seconds;
  limits.wall = limits_.wall;
  // The child's output cap is the page-text limit, since the texts come back as its output.
  limits.output_bytes = limits_.text_bytes;
  return limits;
}

Result<PdfLoad> ChildPdfReader::parse(std::string_view bytes) const {
  return answer_of(
      platform::run_limited_child(platform::ChildProgram{program_.path, {program_.library}}, child_limits(), bytes));
}

Result<PdfLoad> ChildPdfReader::parse(const platform::SealedBytes& bytes) const {
  return answer_of(
      platform::run_limited_child(platform::ChildProgram{program_.path, {program_.library}}, child_limits(), bytes));
}

Result<PdfLoad> ChildPdfReader::answer_of(platform::ChildOutcome outcome) const {
  // A child that never ran has no answer to read, so this is checked first. The message names the
  // program's file name, or its whole path when no file name can be taken from it.
  if (outcome.end == platform::ChildEnd::NotStarted) {
    return pdf_reader_unavailable(platform::file_name(program_.path).value_or(program_.path), std::strerror(outcome.error));
  }

  PdfAnswer answer = read_pdf_answer(outcome.output);
  // A complete answer that reports the library unavailable is an internal error rather than a bad
  // file, and it is checked before the exit status.
  if (answer.complete && answer.unavailable) return internal_error("pdf_reader_unavailable", *answer.unavailable);
  // Unless the child exited with status 0 and a whole answer, no document is returned, even if
  // some pages had been read.
  if (!answer.complete || outcome.end != platform::ChildEnd::Exited || outcome.exit_code != 0) {
    return PdfLoad{nullptr, failure_description(outcome, limits_)};
  }
  if (answer.load_error) return PdfLoad{nullptr, std::move(*answer.load_error)};
  return PdfLoad{std::make_unique<ParsedPdfDocument>(std::move(answer.pages)), {}};
}

PdfLoad ChildPdfReader::load(std::string_view bytes) const {
  Result<PdfLoad> parsed = parse(bytes);
  // Only the message survives, so a caller of load cannot tell an unavailable reader from a bad
  // file.
  if (!parsed) return PdfLoad{nullptr, std::move(parsed).error().message};
  return std::move(parsed).value();
}

}  // namespace tovalen
