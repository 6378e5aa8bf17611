/*
 * Tests the archive listing and the archive.list action. Names and sizes are checked against
 * Info-ZIP's zipinfo output on the fixtures. Other tests check directory flags, formats, name
 * decoding, bad_archive errors from both the file and in-memory paths, and refusal of names that
 * extraction writes to one path. The action is driven through `dispatch`. `ListedEntry` keeps only
 * the fields both tools report, so two listings compare whole and in order.
 */
#include "archive/archive_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "action/dispatch.h"
#include "archive/archive_test_support.h"
#include "archive/entry_path.h"
#include "package/office_package.h"

namespace tovalen {
namespace {

using testing::archive_fixture;
using testing::TempDir;

struct ListedEntry {
  std::string path;
  std::uint64_t bytes;
  std::uint64_t compressed;
  // The defaulted equality lets `EXPECT_EQ` compare the two vectors element by element.
  bool operator==(const ListedEntry&) const = default;
};

// Lets gtest print the differing elements when the listings disagree.
std::ostream& operator<<(std::ostream& out, const ListedEntry& e) {
  return out << e.path << " " << e.bytes << " " << e.compressed;
}

// Names and sizes as Info-ZIP's zipinfo reads them ("unzip -Zl": permissions, version, host,
// size, type, compressed size, method, date, time, name).
std::vector<ListedEntry> zipinfo_listing(const std::string& archive) {
  const auto run = testing::run_program({"unzip", "-Zl", archive});
  EXPECT_EQ(run.exit_code, 0) << archive;
  std::vector<ListedEntry> out;
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    // This keeps only lines whose permission string starts with '-', 'd' or 'l', which skips
    // zipinfo's header and summary lines.
    if (line.size() < 10 || (line[0] != '-' && line[0] != 'd' && line[0] != 'l')) continue;
    std::istringstream fields(line);
    std::string perms, version, host, type, method, date, time, name;
    ListedEntry e;
    // The name is the tenth column, so the nine fields before it are read first.
    fields >> perms >> version >> host >> e.bytes >> type >> e.compressed >> method >> date >> time;
    fields.get();  // the blank before the name
    // Reading the rest of the line keeps names that contain spaces whole.
    std::getline(fields, e.path);
    out.push_back(e);
  }
  return out;
}

std::vector<ListedEntry> our_listing(const std::string& archive) {
  auto entries = list_archive_entries(archive);
  // When listing fails, `out` stays empty, so the caller's non-empty check fails as well.
  EXPECT_TRUE(entries) << archive << ": " << (entries ? "" : entries.error().message);
  std::vector<ListedEntry> out;
  if (entries) {
    for (const ArchiveEntry& e : *entries) out.push_back({e.path, e.bytes, e.compressed});
  }
  return out;
}

TEST(ArchiveListing, AgreesWithZipinfoOnNamesAndSizes) {
  for (const char* name : {"methods.zip", "folders.zip", "zip64.zip", "data_descriptor.zip", "backslash_names.zip",
                           "symlink_entry.zip", "encrypted.zip", "files_501.zip",
                           "dot_components.zip", "escape_parent.zip", "escape_drive.zip"}) {
    const std::string archive = archive_fixture(name);
    const auto ours = our_listing(archive);
    EXPECT_FALSE(ours.empty()) << name;
    // The order matters: both tools must list the entries in the same archive order.
    EXPECT_EQ(ours, zipinfo_listing(archive)) << name;
  }
}

TEST(ArchiveListing, EntriesCarryTheirDirectoryFlagAndTheFormatOfTheWholeName) {
  struct Expected {
    std::string path;
    bool is_dir;
    std::string format;
  };
  const std::vector<Expected> folders = {
      {"docs/", true, "unsupported"},     {"img/", true, "unsupported"},
      {"docs/a.txt", false, "text"},      {"img/logo.png", false, "image"},
      {"v1.0/notes", false, "unsupported"},  // the last "." lies in the folder name
  };
  auto entries = list_archive_entries(archive_fixture("folders.zip"));
  ASSERT_TRUE(entries);
  // This stops the test before indexing when the counts differ.
  ASSERT_EQ(entries->size(), folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ((*entries)[i].path, folders[i].path);
    EXPECT_EQ((*entries)[i].isDir, folders[i].is_dir) << folders[i].path;
    EXPECT_EQ((*entries)[i].format, folders[i].format) << folders[i].path;
  }
  // The expected text puts the keys in alphabetical order, not in the order `to_json` builds them.
  EXPECT_EQ(to_json((*entries)[2]).dump(),
            R"({"bytes":12,"compressed":14,"format":"text","isDir":false,"path":"docs/a.txt"})");

  auto backslash = list_archive_entries(archive_fixture("backslash_names.zip"));
  ASSERT_TRUE(backslash);
  // A backslash name is stored as it stands and still counts as a folder.
  EXPECT_EQ((*backslash)[0].path, "dir\\");
  EXPECT_TRUE((*backslash)[0].isDir);
}

TEST(ArchiveListing, NamesAreUtf8WhenFlaggedAndCodePage437Otherwise) {
  auto entries = list_archive_entries(archive_fixture("cp437_name.zip"));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  // The first name has no UTF-8 flag and is read as code page 437; the second is flagged UTF-8.
  EXPECT_EQ((*entries)[0].path, "café.txt");
  EXPECT_EQ((*entries)[1].path, "报告.txt");
}

TEST(ArchiveListing, DamagedOrForeignFilesAreBadArchive) {
  for (const char* name :
       {"not_a_zip.zip", "zero_bytes.zip", "truncated.zip", "duplicate_names.zip", "one_target_two_names.zip"}) {
    const std::string path = archive_fixture(name);
    auto from_file = list_archive_entries(path);
    ASSERT_FALSE(from_file) << name;
    EXPECT_EQ(from_file.error().code, "bad_archive") << name;
    EXPECT_EQ(from_file.error().cls, ErrorClass::Input) << name;
    // `rfind` at position 0 returns 0 only when the message starts with the prefix.
    EXPECT_EQ(from_file.error().message.rfind("压缩包读取失败：", 0), 0u) << from_file.error().message;
    EXPECT_FALSE(from_file.error().details.has_value());

    // The in-memory listing of the same bytes must fail with the same code.
    auto from_bytes = list_archive_entries_in(testing::read_file(path));
    ASSERT_FALSE(from_bytes) << name;
    EXPECT_EQ(from_bytes.error().code, "bad_archive") << name;
  }
  // An archive with no entries lists successfully as empty, unlike zero_bytes.zip.
  auto empty = list_archive_entries(archive_fixture("empty_archive.zip"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// Two files that extraction writes to one path are refused as one name stored twice, naming
// the later entry of the first such pair in archive order; folders may meet, and a file and a
// folder of one path are left to the extraction to refuse.
TEST(ArchiveListing, FilesWrittenToOnePathAreOneNameStoredTwice) {
  struct Case {
    std::vector<std::string> names;
    std::string repeated;  // "" when the archive is listed
  } cases[] = {
      {{"a", "x/y", "./a", "x\\y"}, "./a"},
      {{"x/y", "a", "x\\y", "./a"}, "x\\y"},
      {{"f/g", "f//g", "f/./g"}, "f//g"},
      {{"d/", "d\\", "./d//", "d/e"}, ""},
      {{"a", "a/"}, ""},
      {{"a.txt", "A.txt"}, ""},
      {{"/a", "a"}, ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    Package package;
    // Each name gets empty content and is marked as a folder when it ends in a separator.
    for (const std::string& name : c.names) package.push_back({name, "", names_directory(name)});
    const std::string path = dir / "case.zip";
    // Every case writes to the same path, so the previous case's archive is removed first.
    std::filesystem::remove(path);
    ASSERT_TRUE(write_package(package, path));
    const auto listed = list_archive_entries(path);
    if (c.repeated.empty()) {
      // The streamed message runs only on failure, so `error()` is read only when listing failed.
      EXPECT_TRUE(listed) << ::testing::PrintToString(c.names) << ": " << listed.error().message;
    } else {
      ASSERT_FALSE(listed) << ::testing::PrintToString(c.names);
      EXPECT_EQ(listed.error().code, "bad_archive");
      EXPECT_EQ(listed.error().message, "压缩包读取失败：目录中有两个条目同名：" + c.repeated);
    }
  }
}

TEST(ArchiveListAction, RefusesWhatIsNotANativeArchive) {
  TempDir dir;
  const std::string zip = testing::read_file(archive_fixture("methods.zip"));
  dir.write("tool.exe", "x");
  dir.write("noext", "x");
  dir.write("report.docx", zip);
  dir.write("bundle.7z", "7z\xbc\xaf\x27\x1c");
  struct Case {
    json params;
    std::string code;
    std::string cls;
    std::string message;
    json details;
  } cases[] = {
      {json::object(), "missing_param", "input", "缺少字符串参数 path", nullptr},
      {{{"path", 7}}, "missing_param", "input", "缺少字符串参数 path", nullptr},
      {{{"path", dir / "gone.zip"}}, "file_not_found", "input", "文件不存在：" + (dir / "gone.zip"),
       {{"path", dir / "gone.zip"}}},
      {{{"path", dir / "tool.exe"}}, "unsupported_format", "input", "暂不支持 .exe", {{"extension", "exe"}}},
      {{{"path", dir / "noext"}}, "unsupported_format", "input", "暂不支持 .", {{"extension", ""}}},
      {{{"path", dir / "report.docx"}}, "not_an_archive", "input", (dir / "report.docx") + " 不是压缩包。", nullptr},
      {{{"path", dir / "bundle.7z"}}, "extract_backend_missing", "input",
       "压缩包（需外部解包器） 需要外部解包器（7z），当前版本还没接。zip 系（zip/jar/apk/epub/docm…）已经可用。",
       {{"backend", "external_7z"}, {"format", "archive-external"}}},
  };
  for (const Case& c : cases) {
    json env = dispatch("archive.list", c.params);
    ASSERT_FALSE(env["ok"].get<bool>()) << c.params;
    const json& error = env["error"];
    EXPECT_EQ(error["code"], c.code) << c.params;
    EXPECT_EQ(error["class"], c.cls) << c.params;
    EXPECT_EQ(error["message"], c.message) << c.params;
    // When "details" is absent this yields null, so the `nullptr` cases check that no details were
    // sent.
    EXPECT_EQ(error.value("details", json()), c.details) << c.params;
  }
}

TEST(ArchiveListAction, ListsEveryZipFamilyNameIncludingMacroOfficeFiles) {
  TempDir dir;
  // Only the .docm extension changes, and its row allows native listing.
  const std::string path = dir.write("macros.docm", testing::read_file(archive_fixture("methods.zip")));
  json env = dispatch("archive.list", {{"path", path}});
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(env["count"], 6);
  ASSERT_EQ(env["entries"].size(), 6u);
  // The first entry is a folder: 0 bytes, "unsupported" format, and 2 compressed bytes.
  EXPECT_EQ(env["entries"][0].dump(), R"({"bytes":0,"compressed":2,"format":"unsupported","isDir":true,"path":"docs/"})");
  EXPECT_EQ(env["entries"][3]["path"], "docs/bzip2.csv");
  EXPECT_EQ(env["entries"][3]["bytes"], 12690);
}

}  // namespace
}  // namespace tovalen
