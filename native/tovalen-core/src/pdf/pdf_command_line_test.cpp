// The PDF snapshot seen from outside: against pdftotext, and through the `tovalen` executable.
#include <stdio.h>
#include <sys/wait.h>

#include <utility>

#include <gtest/gtest.h>

#include "inspect/inspect_document.h"
#include "lib/utf8.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

std::string fixture(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/pdf/testdata/" + name;
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct CommandRun {
  int exit_code = -1;
  std::string out;
};

// Runs a shell command line and collects its standard output.
CommandRun run(const std::string& command) {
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
  // crop-boxes.pdf: text outside the crop box and a crop box beside the media box, which a
  // reader bound to the crop box loses.
  for (const auto& [name, pages] : {std::pair<std::string, std::size_t>{"five-pages.pdf", 5}, {"crop-boxes.pdf", 3}}) {
    const std::string file = fixture(name);
    auto doc = inspect_document(file);
    ASSERT_TRUE(doc) << name << ": " << doc.error().message;
    ASSERT_EQ(doc->units.size(), pages) << name;
    for (std::size_t n = 1; n <= pages; ++n) {
      const std::string page = std::to_string(n);
      CommandRun ref = run("pdftotext -q -f " + page + " -l " + page + " " + quoted(file) + " -");
      ASSERT_EQ(ref.exit_code, 0) << "pdftotext is part of the test packages (poppler-utils)";
      std::erase(ref.out, '\0');
      EXPECT_EQ(doc->units[n - 1].text, utf8::trim(ref.out)) << name << " page " << n;
    }
  }
}

TEST(PdfCommandLine, InspectPrintsTheSnapshotAndLeavesTheFolderAlone) {
  testing::TempDir dir;
  const std::string file = dir.write("scan.pdf", testing::read_file(fixture("five-pages.pdf")));
  const std::string err = dir / "stderr.txt";

  CommandRun r = run(quoted(TOVALEN_BINARY) + " inspect " + quoted(file) + " --json 2>" + quoted(err));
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
  EXPECT_EQ(testing::read_file(file), testing::read_file(fixture("five-pages.pdf")));
}

TEST(PdfCommandLine, BadPdfsExitAsInputErrorsWithNothingOnStandardError) {
  testing::TempDir dir;
  for (const char* name : {"plain-text.pdf", "corrupt.pdf", "truncated.pdf", "locked.pdf"}) {
    const std::string err = dir / "stderr.txt";
    CommandRun r = run(quoted(TOVALEN_BINARY) + " inspect " + quoted(fixture(name)) + " --json 2>" + quoted(err));
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(testing::read_file(err), "") << name;
    const json envelope = json::parse(r.out);
    EXPECT_EQ(envelope["ok"], false) << name;
    EXPECT_EQ(envelope["error"]["code"], "bad_pdf") << name;
    EXPECT_EQ(envelope["error"]["class"], "input") << name;
  }
}

TEST(PdfCommandLine, TheExecutableLoadsThePdfReaderOnlyForPdfs) {
  CommandRun ldd = run("ldd " + quoted(TOVALEN_BINARY));
  ASSERT_EQ(ldd.exit_code, 0);
  EXPECT_EQ(ldd.out.find("poppler"), std::string::npos) << ldd.out;
  EXPECT_EQ(ldd.out.find("tovalen_pdf"), std::string::npos) << ldd.out;

  // The dynamic loader reports every library it opens; only the PDF run may open the reader.
  testing::TempDir dir;
  const std::string text = dir.write("notes.txt", "plain\n");
  auto opened = [&](const std::string& file) {
    return run("LD_DEBUG=files " + quoted(TOVALEN_BINARY) + " inspect " + quoted(file) + " --json 2>&1 >/dev/null").out;
  };
  const std::string for_pdf = opened(fixture("five-pages.pdf"));
  EXPECT_NE(for_pdf.find("libtovalen_pdf.so"), std::string::npos) << "the probe must see the reader opened";
  EXPECT_NE(for_pdf.find("libpoppler"), std::string::npos);
  const std::string for_text = opened(text);
  EXPECT_EQ(for_text.find("libtovalen_pdf.so"), std::string::npos);
  EXPECT_EQ(for_text.find("libpoppler"), std::string::npos);
}

}  // namespace
}  // namespace tovalen
