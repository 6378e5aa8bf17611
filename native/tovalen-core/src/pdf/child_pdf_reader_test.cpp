#include "pdf/child_pdf_reader.h"

#include <linux/landlock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pdf/pdf_snapshot.h"
#include "platform/plugin.h"
#include "platform/sealed_bytes.h"
#include "testing/process_probe.h"

namespace tovalen {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The reader program as built, reading with the scripted stand-in for the parser library: the
// "PDF" names what the parser does (native/tovalen-pdf/testing/scripted_pdf_plugin.cpp).
PdfReaderProgram scripted_reader() {
  return PdfReaderProgram{*platform::executable_directory() + "/tovalen-pdf-reader", "libtovalen_pdf_scripted.so"};
}

// The wall-clock limit far off, so that a busy machine cannot reach it before the limit a case
// is about.
constexpr PdfParseLimits kTight{64 << 20, 2, 120s, 64 << 20};

TEST(ChildPdfReader, HandsBackWhatTheParserFoundInTheChild) {
  const ChildPdfReader reader(scripted_reader(), kTight);
  PdfLoad loaded = reader.load("pages\none\x1e\x15\x1e\x1et\0x\xff"s);
  ASSERT_TRUE(loaded.document) << loaded.error;
  ASSERT_EQ(loaded.document->page_count(), 4u);
  EXPECT_EQ(loaded.document->page_text(1), "one");
  EXPECT_EQ(loaded.document->page_text(2), std::nullopt);
  EXPECT_EQ(loaded.document->page_text(3), "");
  EXPECT_EQ(loaded.document->page_text(4), std::string("t\0x\xff", 4));

  loaded = reader.load("fail\nthese bytes");
  EXPECT_FALSE(loaded.document);
  EXPECT_EQ(loaded.error, "Couldn't read xref table of these bytes");
}

TEST(ChildPdfReader, AParserThatBreaksALimitOrCrashesIsBadPdfAndThisProcessGoesOn) {
  struct Case {
    std::string script;
    std::string message;
    PdfParseLimits limits = kTight;
  } cases[] = {
      {"eat", "PDF 解析失败：解析进程异常终止（信号 6），多半是内存超过 64 MB 上限（疑似解压炸弹）或解析器崩溃"},
      {"spin", "PDF 解析失败：解析用尽 1 秒 CPU 时间，已终止（疑似解压炸弹）", {64 << 20, 1, 120s, 64 << 20}},
      {"sleep", "PDF 解析失败：解析超过 3 秒仍未结束，已终止（疑似解压炸弹）", {64 << 20, 2, 3s, 64 << 20}},
      {"crash", "PDF 解析失败：解析进程异常终止（信号 4），多半是内存超过 64 MB 上限（疑似解压炸弹）或解析器崩溃"},
      // Reading 16 MB of text costs the reader seconds of CPU in an instrumented build: the
      // CPU bound is set far from it, so that the text bound is the one met.
      {"flood", "PDF 解析失败：页面文本超过 16 MB，已终止（疑似解压炸弹）", {512 << 20, 30, 120s, 16 << 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ChildPdfReader reader(scripted_reader(), c.limits);
    const auto started = std::chrono::steady_clock::now();
    auto built = build_pdf_units(reader, c.script);
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.limits.wall + 10s);
    ASSERT_FALSE(built) << c.message;
    EXPECT_EQ(built.error().code, "bad_pdf");
    EXPECT_EQ(built.error().cls, ErrorClass::Input);
    // Out of memory ends in an abort (6) or, without a sanitizer, possibly in another signal
    // or an exit.
    if (c.script == "eat") {
      EXPECT_TRUE(built.error().message.starts_with("PDF 解析失败：解析进程异常")) << built.error().message;
      EXPECT_NE(built.error().message.find("64 MB"), std::string::npos) << built.error().message;
    } else {
      EXPECT_EQ(built.error().message, c.message);
    }
  }
}

TEST(ChildPdfReader, AReaderThatCannotBeStartedOrLoadedIsUnavailable) {
  struct Case {
    PdfReaderProgram program;
    std::string message_start;
  } cases[] = {
      {{*platform::executable_directory() + "/tovalen-pdf-reader-missing", "libtovalen_pdf_scripted.so"},
       "PDF 读取组件 tovalen-pdf-reader-missing 无法加载：No such file or directory"},
      {{*platform::executable_directory() + "/tovalen-pdf-reader", "libtovalen_pdf_missing.so"},
       "PDF 读取组件 libtovalen_pdf_missing.so 无法加载："},
  };
  for (const Case& c : cases) {
    const Result<PdfLoad> parsed = ChildPdfReader(c.program, kTight).parse("pages\none");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code, "pdf_reader_unavailable");
    EXPECT_EQ(parsed.error().cls, ErrorClass::Internal);
    EXPECT_TRUE(parsed.error().message.starts_with(c.message_start)) << parsed.error().message;
  }
}

// The program parses in a fresh process holding only its streams and its answer pipe, whatever
// the process that starts it holds, and dies with the thread that waits for it.
TEST(ChildPdfReader, TheReaderHoldsOnlyItsStreamsAndEndsWithTheProcessThatWaitsForIt) {
  const pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    ::dup2(STDERR_FILENO, 20);  // a descriptor without close-on-exec
    ChildPdfReader(scripted_reader(), {64 << 20, 600, 600s, 64 << 20}).load("sleep");
    ::_exit(0);
  }
  const std::optional<pid_t> child = testing::wait_for_child(waiter, "tovalen-pdf-rea");
  ASSERT_TRUE(child);
  // Once the program has entered its work (its input mapped, the library loaded), it holds its
  // four descriptors and nothing else.
  std::map<int, std::string> held;
  for (int i = 0; i < 500 && (held = testing::descriptors_of(*child)).size() != 4; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(held.size(), 4u);
  EXPECT_EQ(held.count(20), 0u);
  EXPECT_EQ(held[1], "/dev/null");
  EXPECT_TRUE(held[3].starts_with("pipe:")) << held[3];

  // The waiting process is killed, as a window is when it is closed mid-parse.
  ::kill(waiter, SIGKILL);
  ::waitpid(waiter, nullptr, 0);
  EXPECT_TRUE(testing::ends_within(*child, 10s));
  if (!testing::has_ended(*child)) ::kill(*child, SIGKILL);
}

// Whether this kernel can limit a process's file access to chosen folders (Landlock): where it
// can, the reader may open files read-only, and reading any outside its parser's data folder is
// refused with EACCES; where it cannot, opening any file is refused by the filter (EPERM).
bool kernel_limits_file_access() {
  return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

// What a parser driven by a hostile file would try, refused: the reader holds none of this
// process's environment, cannot gain privileges, and its filter refuses sockets, files, tracing,
// new processes and programs, signals to other processes through a pipe's owner, and the state
// of a file named by a path, while the state of its own descriptors is still given.
TEST(ChildPdfReader, TheParserRunsConfinedWithoutTheCallersEnvironment) {
  // A process of the same user that the parser tries to kill with SIGKILL.
  const pid_t bystander = ::fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0) {
    ::pause();
    ::_exit(0);
  }
  ::setenv("TOVALEN_TEST_SECRET", "a key the reader must not see", 1);
  const PdfLoad loaded = ChildPdfReader(scripted_reader(), kTight).load("escape\n" + std::to_string(bystander));
  ::unsetenv("TOVALEN_TEST_SECRET");
  const pid_t ended = ::waitpid(bystander, nullptr, WNOHANG);
  ::kill(bystander, SIGKILL);
  ::waitpid(bystander, nullptr, 0);
  EXPECT_EQ(ended, 0) << "the bystander was killed";
  ASSERT_TRUE(loaded.document) << loaded.error;
  EXPECT_EQ(loaded.document->page_text(1),
            "env=none nnp=1 seccomp=2 socket=EPERM unix=EPERM open="s + (kernel_limits_file_access() ? "EACCES" : "EPERM") +
                " create=EPERM ptrace=EPERM fork=EPERM exec=EPERM owner=EPERM sig=EPERM async=EPERM fstatat=EPERM "
                "statx=EPERM fstat=allowed");
}

// The reader maps the very memory file the caller read the bytes into: no second copy of a
// large file is made for it, and it cannot read other bytes than the caller hashed.
TEST(ChildPdfReader, TheReaderMapsTheCallersSealedBytesAndNoCopy) {
  platform::SealedBytes sealed;
  ASSERT_FALSE(platform::seal_bytes("sleep", sealed));
  struct stat mine {};
  ASSERT_EQ(::fstat(sealed.fd(), &mine), 0);
  platform::StopSignal stop;
  std::thread parse([&] {
    const platform::ChildStopScope scope(stop);
    (void)ChildPdfReader(scripted_reader(), {64 << 20, 600, 600s, 64 << 20}).parse(sealed);
  });
  const std::optional<pid_t> child = testing::wait_for_child(::getpid(), "tovalen-pdf-rea");
  ASSERT_TRUE(child);
  struct stat theirs {};
  const std::string input = "/proc/" + std::to_string(*child) + "/fd/0";
  for (int i = 0; i < 500 && ::stat(input.c_str(), &theirs) != 0; ++i) std::this_thread::sleep_for(10ms);
  stop.raise();
  parse.join();
  EXPECT_EQ(theirs.st_dev, mine.st_dev);
  EXPECT_EQ(theirs.st_ino, mine.st_ino);
}

TEST(PdfParseLimits, TimeGrowsWithTheFileFromAFloorToACap) {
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
      {26 * kMiB, kPdfTimeBudget, 82, 164s},
      {45 * kMiB, kPdfTimeBudget, 120, 240s},  // the caps reached
      {100 * kMiB, kPdfTimeBudget, 120, 240s},  // a 300,000-page file is about this size
      {512 * kMiB, kPdfTimeBudget, 120, 240s},
      {UINT64_MAX, kPdfTimeBudget, 120, 240s},
      {100 * kMiB, {5, 0, 0, 7, 0, 0}, 5, 7s},          // no growth: the floor alone
      {3 * kMiB, {0, 10, 0, 0, 20, 0}, 30, 60s},        // no floor, no cap
      {3 * kMiB, {40, 10, 20, 90, 20, 30}, 40, 90s},    // a cap below the floor leaves the floor
      // Without a cap, past what the limits can say, they stay at their largest instead of
      // wrapping round.
      {UINT64_MAX, {30, 2, 0, 60, 4, 0}, UINT32_MAX, std::chrono::seconds(UINT32_MAX)},
      {std::uint64_t{1} << 41, {UINT32_MAX, 1, 0, UINT32_MAX - 1, 1, 0}, UINT32_MAX, std::chrono::seconds(UINT32_MAX)},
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
  constexpr PdfTimeBudget kQuick{1, 1, 0, 120, 0, 0};
  const std::string large = "work\n" + std::string(6 << 20, '%');  // 1.5 s of work: past the floor, within 1 + 7 s
  const PdfLoad loaded = ChildPdfReader(scripted_reader(), pdf_parse_limits(large.size(), kQuick)).load(large);
  ASSERT_TRUE(loaded.document) << loaded.error;
  EXPECT_EQ(loaded.document->page_text(1), "page");

  const std::string small = "spin\n" + std::string(1024, '%');
  auto built = build_pdf_units(ChildPdfReader(scripted_reader(), pdf_parse_limits(small.size(), kQuick)), small);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "PDF 解析失败：解析用尽 2 秒 CPU 时间，已终止（疑似解压炸弹）");
}

}  // namespace
}  // namespace tovalen
