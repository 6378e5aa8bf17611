#include "pdf/child_pdf_reader.h"

#include <time.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/pdf_snapshot.h"

namespace tovalen {
namespace {

using namespace std::chrono_literals;

enum class Misbehaviour { None, LoadFails, EatsMemory, Spins, Sleeps, Crashes, FloodsText, WorksPerMiB };

// CPU time a genuine parse spends per MiB of its input in the WorksPerMiB parser.
constexpr auto kWorkPerMiB = 250ms;

double cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Keeps the processor busy for `work` of CPU time, however busy the machine is.
void spend_cpu(std::chrono::duration<double> work) {
  const double until = cpu_seconds() + work.count();
  volatile std::uint64_t n = 0;
  while (cpu_seconds() < until) n = n + 1;
}

// A parser that does in the child what a hostile file makes a real one do.
class ScriptedParser final : public PdfReader {
 public:
  struct Doc final : PdfDocument {
    std::vector<std::optional<std::string>> pages;
    Misbehaviour misbehaviour = Misbehaviour::None;
    std::size_t page_count() const override { return pages.size(); }
    std::optional<std::string> page_text(std::size_t number) const override {
      switch (misbehaviour) {
        case Misbehaviour::EatsMemory: {
          std::vector<std::string> hoard;
          while (true) hoard.emplace_back(16 << 20, 'x');  // touched, so it is really used
        }
        case Misbehaviour::Spins: {
          volatile std::uint64_t n = 0;
          while (true) n = n + 1;
        }
        case Misbehaviour::Sleeps: std::this_thread::sleep_for(1h); break;
        case Misbehaviour::Crashes: std::raise(SIGILL); break;
        case Misbehaviour::FloodsText: return std::string(4 << 20, 't');
        default: break;
      }
      return pages.at(number - 1);
    }
  };

  std::vector<std::optional<std::string>> pages;
  Misbehaviour misbehaviour = Misbehaviour::None;

  PdfLoad load(std::string_view bytes) const override {
    if (misbehaviour == Misbehaviour::LoadFails) return {nullptr, "Couldn't read xref table of " + std::string(bytes)};
    if (misbehaviour == Misbehaviour::WorksPerMiB) {
      spend_cpu(kWorkPerMiB * (static_cast<double>(bytes.size()) / (1 << 20)));
    }
    auto doc = std::make_unique<Doc>();
    doc->pages = pages;
    doc->misbehaviour = misbehaviour;
    return {std::move(doc), {}};
  }
};

constexpr PdfParseLimits kTight{64 << 20, 2, 3s, 64 << 20};

TEST(ChildPdfReader, HandsBackWhatTheParserFoundInTheChild) {
  ScriptedParser parser;
  parser.pages = {"one", std::nullopt, "", std::string("t\0x\xff", 4)};
  const ChildPdfReader reader(parser, kTight);
  PdfLoad loaded = reader.load("%PDF");
  ASSERT_TRUE(loaded.document) << loaded.error;
  ASSERT_EQ(loaded.document->page_count(), 4u);
  EXPECT_EQ(loaded.document->page_text(1), "one");
  EXPECT_EQ(loaded.document->page_text(2), std::nullopt);
  EXPECT_EQ(loaded.document->page_text(3), "");
  EXPECT_EQ(loaded.document->page_text(4), std::string("t\0x\xff", 4));

  parser.misbehaviour = Misbehaviour::LoadFails;
  loaded = reader.load("these bytes");
  EXPECT_FALSE(loaded.document);
  EXPECT_EQ(loaded.error, "Couldn't read xref table of these bytes");
}

TEST(ChildPdfReader, AParserThatBreaksALimitOrCrashesIsBadPdfAndThisProcessGoesOn) {
  struct Case {
    Misbehaviour misbehaviour;
    std::string message;
    PdfParseLimits limits = kTight;
  } cases[] = {
      {Misbehaviour::EatsMemory,
       "PDF 解析失败：解析进程异常终止（信号 6），多半是内存超过 64 MB 上限（疑似解压炸弹）或解析器崩溃"},
      // The wall-clock limit far off, so that a busy machine cannot reach it first.
      {Misbehaviour::Spins, "PDF 解析失败：解析用尽 1 秒 CPU 时间，已终止（疑似解压炸弹）", {64 << 20, 1, 120s, 64 << 20}},
      {Misbehaviour::Sleeps, "PDF 解析失败：解析超过 3 秒仍未结束，已终止（疑似解压炸弹）"},
      {Misbehaviour::Crashes, "PDF 解析失败：解析进程异常终止（信号 4），多半是内存超过 64 MB 上限（疑似解压炸弹）或解析器崩溃"},
      {Misbehaviour::FloodsText, "PDF 解析失败：页面文本超过 16 MB，已终止（疑似解压炸弹）", {512 << 20, 2, 3s, 16 << 20}},
  };
  for (const Case& c : cases) {
    ScriptedParser parser;
    parser.pages.assign(10, "page");  // 10 pages of 4 MB pass 16 MB of text
    parser.misbehaviour = c.misbehaviour;
    const ChildPdfReader reader(parser, c.limits);
    const auto started = std::chrono::steady_clock::now();
    auto built = build_pdf_units(reader, "%PDF");
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.limits.wall + 10s);
    ASSERT_FALSE(built) << c.message;
    EXPECT_EQ(built.error().code, "bad_pdf");
    EXPECT_EQ(built.error().cls, ErrorClass::Input);
    // Out of memory ends in an abort (6) or, without a sanitizer, possibly in another signal.
    if (c.misbehaviour == Misbehaviour::EatsMemory) {
      EXPECT_TRUE(built.error().message.starts_with("PDF 解析失败：解析进程异常")) << built.error().message;
      EXPECT_NE(built.error().message.find("64 MB"), std::string::npos) << built.error().message;
    } else {
      EXPECT_EQ(built.error().message, c.message);
    }
  }
}

TEST(PdfParseLimits, TimeGrowsWithTheFileFromAFloor) {
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Case {
    std::uint64_t file_bytes;
    PdfTimeBudget budget;
    std::uint32_t cpu_seconds;
    std::chrono::seconds wall;
  } cases[] = {
      {0, kPdfTimeBudget, 30, 60s},
      {1, kPdfTimeBudget, 32, 64s},  // a started MiB counts whole
      {kMiB, kPdfTimeBudget, 32, 64s},
      {kMiB + 1, kPdfTimeBudget, 34, 68s},
      {100 * kMiB, kPdfTimeBudget, 230, 460s},  // a 300,000-page file is about this size
      {100 * kMiB, {5, 0, 7, 0}, 5, 7s},        // no growth: the floor alone
      {3 * kMiB, {0, 10, 0, 20}, 30, 60s},      // no floor
      // Past what the limits can say, they stay at their largest instead of wrapping round.
      {UINT64_MAX, kPdfTimeBudget, UINT32_MAX, std::chrono::seconds(UINT32_MAX)},
      {std::uint64_t{1} << 41, {UINT32_MAX, 1, UINT32_MAX - 1, 1}, UINT32_MAX, std::chrono::seconds(UINT32_MAX)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_bytes);
    const PdfParseLimits limits = pdf_parse_limits(c.file_bytes, c.budget);
    EXPECT_EQ(limits.cpu_seconds, c.cpu_seconds);
    EXPECT_EQ(limits.wall, c.wall);
    EXPECT_EQ(limits.memory_bytes, std::uint64_t{1} << 30);
    EXPECT_EQ(limits.text_bytes, std::uint64_t{1} << 30);
  }
}

// The budget in real children, with small rates so that the runs are short: a large file whose
// parse takes longer than the floor passes, a small one that spins is still stopped at it.
TEST(PdfParseLimits, ALargeFileGetsItsTimeAndASmallBombDoesNot) {
  // The wall-clock limit far off, so that a busy machine cannot reach it first.
  constexpr PdfTimeBudget kQuick{1, 1, 120, 0};
  const std::string large(6 << 20, '%');  // 1.5 s of work: past the floor, within 1 + 6 s
  ScriptedParser parser;
  parser.pages = {"page"};
  parser.misbehaviour = Misbehaviour::WorksPerMiB;
  const PdfLoad loaded = ChildPdfReader(parser, pdf_parse_limits(large.size(), kQuick)).load(large);
  ASSERT_TRUE(loaded.document) << loaded.error;
  EXPECT_EQ(loaded.document->page_text(1), "page");

  parser.misbehaviour = Misbehaviour::Spins;
  const std::string small(1024, '%');
  auto built = build_pdf_units(ChildPdfReader(parser, pdf_parse_limits(small.size(), kQuick)), small);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "PDF 解析失败：解析用尽 2 秒 CPU 时间，已终止（疑似解压炸弹）");
}

}  // namespace
}  // namespace tovalen
