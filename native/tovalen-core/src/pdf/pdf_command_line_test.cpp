// The PDF snapshot seen from outside: against pdftotext, and through the `tovalen` executable.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "inspect/inspect_document.h"
#include "lib/utf8.h"
#include "testing/process_probe.h"
#include "testing/slow_pdf.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

std::string pdf_fixture(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/pdf/testdata/" + name;
}

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct CommandRun {
  int exit_code = -1;
  std::string out;
};

// Runs a shell command line and collects its standard output.
CommandRun run_command_line(const std::string& command) {
  CommandRun result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

TEST(PdfCommandLine, EachPageMatchesPdftotext) {
  struct Case {
    std::string name;
    std::size_t pages;
    bool every_page_has_text;
  } cases[] = {
      {"five-pages.pdf", 5, false},
      // Text outside the crop box and a crop box beside the media box, which a reader bound to
      // the crop box loses.
      {"crop-boxes.pdf", 3, true},
      // Chinese, Japanese and Korean in fonts that are not embedded: the parser reads them only
      // through its character data (CMaps and CID to Unicode tables) while it is confined.
      {"cjk-collections.pdf", 5, true},
  };
  for (const Case& c : cases) {
    const std::string file = pdf_fixture(c.name);
    auto doc = inspect_document(file);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().message;
    ASSERT_EQ(doc->units.size(), c.pages) << c.name;
    for (std::size_t n = 1; n <= c.pages; ++n) {
      const std::string page = std::to_string(n);
      CommandRun ref = run_command_line("pdftotext -q -f " + page + " -l " + page + " " + shell_quoted(file) + " -");
      ASSERT_EQ(ref.exit_code, 0) << "pdftotext is part of the test packages (poppler-utils)";
      std::erase(ref.out, '\0');
      const Unit& unit = doc->units[n - 1];
      EXPECT_EQ(unit.text, utf8::trim(ref.out)) << c.name << " page " << n;
      if (c.every_page_has_text) {
        ASSERT_NE(utf8::trim(ref.out), "") << c.name << " page " << n << ": pdftotext needs poppler-data";
      }
      // A page pdftotext reads text from is never said to lack a text layer.
      if (!utf8::trim(ref.out).empty()) EXPECT_FALSE(unit.note) << c.name << " page " << n << ": " << *unit.note;
    }
  }
}

TEST(PdfCommandLine, InspectPrintsTheSnapshotAndLeavesTheFolderAlone) {
  testing::TempDir dir;
  const std::string file = dir.write("scan.pdf", testing::read_file(pdf_fixture("five-pages.pdf")));
  const std::string err = dir / "stderr.txt";

  CommandRun r = run_command_line(shell_quoted(TOVALEN_BINARY) + " inspect " + shell_quoted(file) + " --json 2>" + shell_quoted(err));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testing::read_file(err), "");
  const json envelope = json::parse(r.out);
  EXPECT_EQ(envelope["ok"], true);
  EXPECT_EQ(envelope["format"], "pdf");
  EXPECT_EQ(envelope["shadow"]["granularity"], "page");
  EXPECT_EQ(envelope["summary"], (json{{"needsOcr", 2}, {"pages", 5}, {"pagesWithText", 3}}));
  ASSERT_EQ(envelope["units"].size(), 5u);
  EXPECT_EQ(envelope["units"][0]["label"], "第 1 页");
  EXPECT_EQ(envelope["units"][0]["text"], "Tovalen PDF fixture, page one.\nCaf\u00e9 men\u00fc (second line)");
  EXPECT_FALSE(envelope["units"][0].contains("note"));
  EXPECT_TRUE(envelope["units"][4].contains("note"));

  std::filesystem::remove(err);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"scan.pdf"});
  EXPECT_EQ(testing::read_file(file), testing::read_file(pdf_fixture("five-pages.pdf")));
}

TEST(PdfCommandLine, BadPdfsExitAsInputErrorsWithNothingOnStandardError) {
  testing::TempDir dir;
  for (const char* name : {"plain-text.pdf", "corrupt.pdf", "truncated.pdf", "locked.pdf"}) {
    const std::string err = dir / "stderr.txt";
    CommandRun r = run_command_line(shell_quoted(TOVALEN_BINARY) + " inspect " + shell_quoted(pdf_fixture(name)) + " --json 2>" + shell_quoted(err));
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(testing::read_file(err), "") << name;
    const json envelope = json::parse(r.out);
    EXPECT_EQ(envelope["ok"], false) << name;
    EXPECT_EQ(envelope["error"]["code"], "bad_pdf") << name;
    EXPECT_EQ(envelope["error"]["class"], "input") << name;
  }
}

// The libraries a process has mapped, as one text.
std::string mapped_libraries(pid_t pid) { return testing::read_file("/proc/" + std::to_string(pid) + "/maps"); }

// `tovalen inspect slow.pdf` started as a console run with a descriptor of its own that it does
// not mark close-on-exec (as a shell or a library leaves them): the program that parses loads
// the parser, which the console never does, holds nothing of the console but its streams and
// its answer pipe, and dies with the console.
TEST(PdfCommandLine, OnlyTheParsingProgramLoadsTheParserAndItHoldsNothingOfTheConsole) {
  CommandRun ldd = run_command_line("ldd " + shell_quoted(TOVALEN_BINARY));
  ASSERT_EQ(ldd.exit_code, 0);
  EXPECT_EQ(ldd.out.find("poppler"), std::string::npos) << ldd.out;
  EXPECT_EQ(ldd.out.find("tovalen_pdf"), std::string::npos) << ldd.out;

  testing::TempDir dir;
  const std::string slow = dir.write("slow.pdf", testing::slow_pdf());
  const std::string held = dir.write("held.txt", "");
  const pid_t console = ::fork();
  ASSERT_GE(console, 0);
  if (console == 0) {
    const int fd = ::open(held.c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, 9) < 0) ::_exit(127);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::execl(TOVALEN_BINARY, "tovalen", "inspect", slow.c_str(), "--json", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::optional<pid_t> reader = testing::wait_for_child(console, "tovalen-pdf-rea");
  ASSERT_TRUE(reader);
  EXPECT_EQ(testing::descriptors_of(console).count(9), 1u);
  std::map<int, std::string> reader_held;
  for (int i = 0; i < 500 && (reader_held = testing::descriptors_of(*reader)).size() != 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(reader_held.size(), 4u);
  for (const auto& [fd, target] : reader_held) EXPECT_NE(target, held) << fd;
  // The reader loads the parser once it has started; the console never does.
  for (int i = 0; i < 3000 && mapped_libraries(*reader).find("libpoppler") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(mapped_libraries(*reader).find("libpoppler"), std::string::npos);
  EXPECT_NE(mapped_libraries(*reader).find("libtovalen_pdf.so"), std::string::npos);
  EXPECT_EQ(mapped_libraries(console).find("libpoppler"), std::string::npos);
  EXPECT_EQ(mapped_libraries(console).find("libtovalen_pdf.so"), std::string::npos);

  ::kill(console, SIGKILL);
  ::waitpid(console, nullptr, 0);
  EXPECT_TRUE(testing::ends_within(*reader, std::chrono::seconds(10)));
}

TEST(PdfCommandLine, ATextFileStartsNoReaderAndLoadsNoParser) {
  // The dynamic loader reports every library each process opens, one file per process.
  testing::TempDir dir;
  const std::string text = dir.write("notes.txt", "plain\n");
  const std::string logs = dir / "ld";
  std::filesystem::create_directories(logs);
  CommandRun r = run_command_line("LD_DEBUG=files LD_DEBUG_OUTPUT=" + shell_quoted(logs + "/run") + " " + shell_quoted(TOVALEN_BINARY) +
                     " inspect " + shell_quoted(text) + " --json 2>/dev/null");
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> opened;
  for (const auto& e : std::filesystem::directory_iterator(logs)) opened.push_back(testing::read_file(e.path()));
  ASSERT_EQ(opened.size(), 1u) << "one process: no reader is started for a text file";
  EXPECT_NE(opened[0].find("libc.so"), std::string::npos) << "the probe must see what is opened";
  EXPECT_EQ(opened[0].find("libpoppler"), std::string::npos);
  EXPECT_EQ(opened[0].find("libtovalen_pdf.so"), std::string::npos);
}

}  // namespace
}  // namespace tovalen
