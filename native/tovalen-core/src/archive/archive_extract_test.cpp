#include "archive/archive_extract.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "action/dispatch.h"
#include "archive/archive_test_support.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using testing::archive_fixture;
using testing::folder_tree;
using testing::TempDir;
using ExtractedTree = std::map<std::string, std::string>;

json extract(const std::string& archive, const std::string& dest, json overwrite = nullptr) {
  json params{{"path", archive}, {"dest", dest}};
  if (!overwrite.is_null()) params["overwrite"] = overwrite;
  return dispatch("archive.extract", params);
}

void expect_error(const json& env, const std::string& code, const std::string& cls, const std::string& where) {
  ASSERT_FALSE(env["ok"].get<bool>()) << where << ": " << env.dump();
  EXPECT_EQ(env["error"]["code"], code) << where << ": " << env.dump();
  EXPECT_EQ(env["error"]["class"], cls) << where;
}

TEST(ArchiveExtract, EqualsWhatUnzipExtractsForEverySafeArchive) {
  for (const char* name : {"methods.zip", "folders.zip", "zip64.zip", "data_descriptor.zip", "dot_components.zip",
                           "files_501.zip"}) {
    TempDir dir;
    const std::string archive = archive_fixture(name);
    ASSERT_EQ(testing::run_program({"unzip", "-q", archive, "-d", dir / "by-unzip"}).exit_code, 0) << name;
    json env = extract(archive, dir / "ours");
    ASSERT_TRUE(env["ok"].get<bool>()) << name << ": " << env.dump();
    const ExtractedTree ours = folder_tree(dir / "ours");
    EXPECT_EQ(ours, folder_tree(dir / "by-unzip")) << name;
    EXPECT_FALSE(ours.empty()) << name;
  }
}

TEST(ArchiveExtract, AnswersTheWrittenFilesInArchiveOrderWithoutFolders) {
  TempDir dir;
  json env = extract(archive_fixture("methods.zip"), dir / "out");
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  const std::string out = dir / "out";
  EXPECT_EQ(env["written"], 5);
  EXPECT_EQ(env["files"], json({out + "/docs/stored.txt", out + "/docs/deflated.md", out + "/docs/bzip2.csv",
                                out + "/图片/说明.txt", out + "/empty.json"}));
  EXPECT_EQ(testing::read_file(out + "/docs/stored.txt"), "stored as is\n");
}

TEST(ArchiveExtract, UnsafeNamesRefuseTheWholeArchiveBeforeAnythingIsCreated) {
  struct Case {
    const char* archive;
    std::string entry;
    bool names_entry;  // the first message with {"entry"}; else the illegal-name one without details
  } cases[] = {
      {"escape_parent.zip", "../evil.txt", true},   {"escape_root.zip", "/etc/x", true},
      {"escape_backslash_root.zip", "\\tmp\\x", true}, {"escape_drive.zip", "C:\\x", true},
      {"escape_drive_relative.zip", "C:x", true},  {"escape_inner_dotdot.zip", "a/../b", true},
      {"dot_only.zip", "./", false},                {"empty_name.zip", "", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string dest = dir / "deep/out";
    json env = extract(archive_fixture(c.archive), dest);
    expect_error(env, "unsafe_archive_path", "refused", c.archive);
    if (c.names_entry) {
      EXPECT_EQ(env["error"]["message"],
                "压缩包里有会写到目标目录外的路径：" + c.entry + "。Tovalen 拒绝解包这一条。");
      EXPECT_EQ(env["error"]["details"], json({{"entry", c.entry}}));
    } else {
      EXPECT_EQ(env["error"]["message"], "压缩包条目名非法：" + c.entry);
      EXPECT_FALSE(env["error"].contains("details"));
    }
    EXPECT_FALSE(fs::exists(dir / "deep")) << c.archive;
    EXPECT_FALSE(fs::exists(dir / "evil.txt")) << c.archive;
  }
}

TEST(ArchiveExtract, DotComponentsAndBackslashesLandBelowTheRoot) {
  TempDir dir;
  ASSERT_TRUE(extract(archive_fixture("dot_components.zip"), dir / "a")["ok"].get<bool>());
  EXPECT_EQ(folder_tree(dir / "a"), (ExtractedTree{{"a.txt", "a\n"}, {"a", "<dir>"}, {"a/b.txt", "b\n"}}));

  ASSERT_TRUE(extract(archive_fixture("backslash_names.zip"), dir / "b")["ok"].get<bool>());
  EXPECT_EQ(folder_tree(dir / "b"), (ExtractedTree{{"dir", "<dir>"}, {"dir/sub", "<dir>"}, {"dir/sub/file.txt", "deep\n"}}));
}

TEST(ArchiveExtract, ExistingTargetsAreReplacedOnlyWithOverwrite) {
  TempDir dir;
  const std::string out = dir / "out";
  dir.write("out/docs/stored.txt", "mine\n");
  fs::create_directories(out + "/图片");  // an existing folder never stops anything
  const std::string archive = archive_fixture("methods.zip");

  // Only the JSON value true allows it.
  for (const json& no : {json(nullptr), json(false), json("true"), json(1)}) {
    json env = extract(archive, out, no);
    expect_error(env, "would_overwrite", "refused", no.dump());
    EXPECT_EQ(env["error"]["message"], "目标已存在：" + out + "/docs/stored.txt。确认要覆盖请加 --overwrite。");
    EXPECT_EQ(env["error"]["details"], json({{"entry", "docs/stored.txt"}, {"target", out + "/docs/stored.txt"}}));
  }
  EXPECT_EQ(testing::read_file(out + "/docs/stored.txt"), "mine\n");
  EXPECT_FALSE(fs::exists(out + "/docs/deflated.md"));  // nothing written before the refusal

  json env = extract(archive, out, true);
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(testing::read_file(out + "/docs/stored.txt"), "stored as is\n");
  EXPECT_EQ(env["written"], 5);
  // Written under temporary names and renamed: none is left behind.
  for (const auto& [path, content] : folder_tree(out)) EXPECT_EQ(path.find(".tovalen-"), std::string::npos) << path;
}

TEST(ArchiveExtract, AFolderAtAFileTargetIsRefusedThenFailsToBeReplaced) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out + "/empty.json");
  const std::string archive = archive_fixture("methods.zip");
  expect_error(extract(archive, out), "would_overwrite", "refused", "no overwrite");
  expect_error(extract(archive, out, true), "io_error", "internal", "overwrite");
  EXPECT_TRUE(fs::is_directory(out + "/empty.json"));
}

// One name stored twice, or two names written to one path, is a damaged archive, not two
// entries for one target: which copy is the entry is not the extractor's to choose.
TEST(ArchiveExtract, NamesOfOnePathAreBadArchiveEvenWithOverwrite) {
  TempDir dir;
  const struct {
    const char* archive;
    const char* message;
  } cases[] = {
      {"duplicate_names.zip", "压缩包读取失败：目录中有两个条目同名：same.txt"},
      {"one_target_two_names.zip", "压缩包读取失败：目录中有两个条目同名：./same.txt"},
  };
  for (const auto& c : cases) {
    for (const bool overwrite : {false, true}) {
      const json env = extract(archive_fixture(c.archive), dir / "out", overwrite);
      expect_error(env, "bad_archive", "input", std::string(c.archive) + (overwrite ? " overwrite" : ""));
      EXPECT_EQ(env["error"]["message"], c.message);
      EXPECT_FALSE(fs::exists(dir / "out"));
    }
  }
}

TEST(ArchiveExtract, AFolderStoredTwiceIsOneFolder) {
  TempDir dir;
  const json env = extract(archive_fixture("folder_twice.zip"), dir / "out");
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(env["files"], json({dir / "out/d/x.txt"}));
  EXPECT_EQ(folder_tree(dir / "out"), (ExtractedTree{{"d", "<dir>"}, {"d/x.txt", "x\n"}}));
}

// A destination that takes names differing in case or Unicode form for one file, as a USB stick,
// an SMB share or NTFS does: a small FUSE file system over a plain folder (folding_fs.py), so
// that the test runs wherever FUSE does. Mounted twice over: giving one file one inode number
// whatever its name, and giving each name its own (FUSE without stable inodes, CIFS with
// noserverino), where two names of one file look like two files by device and inode.
enum class Inodes { PerFile, PerName };

class FoldingFolder : public ::testing::TestWithParam<Inodes> {
 protected:
  void SetUp() override {
    if (!fs::exists("/dev/fuse") || testing::read_file("/proc/filesystems").find("\tfuse\n") == std::string::npos) {
      GTEST_SKIP() << "this kernel has no FUSE";
    }
    fs::create_directories(backing_);
    fs::create_directories(view_);
    std::vector<std::string> argv{"/usr/bin/python3", archive_fixture("folding_fs.py")};
    if (GetParam() == Inodes::PerName) argv.emplace_back("--per-name-inodes");
    argv.insert(argv.end(), {backing_, view_});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ), 0);
    for (int i = 0; i < 200 && !mounted(); ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid_, &status, WNOHANG), 0) << "the folding file system did not start";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(mounted()) << "the folding file system was not mounted in 10 s";
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    ::umount2(view_.c_str(), MNT_DETACH);
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  bool mounted() const {
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
      if (line.find(" " + view_ + " ") != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir_;
  std::string backing_ = dir_ / "backing";
  std::string view_ = dir_ / "view";
  pid_t pid_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Inodes, FoldingFolder, ::testing::Values(Inodes::PerFile, Inodes::PerName),
                         [](const auto& info) { return info.param == Inodes::PerFile ? "PerFile" : "PerName"; });

// Within one run a file the run wrote is never replaced, with or without overwrite: the entry
// that would land on it is refused naming both entries, and the first entry's bytes stay.
TEST_P(FoldingFolder, AnEntryLandingOnAFileTheRunWroteIsRefused) {
  struct Case {
    const char* archive;
    std::string first, second, kept;
  } cases[] = {
      {"folded_names.zip", "Readme.txt", "README.TXT", "first\n"},
      {"folded_forms.zip", "caf\u00e9.txt", "cafe\u0301.txt", "nfc\n"},
  };
  for (const Case& c : cases) {
    for (const bool overwrite : {false, true}) {
      const std::string where = std::string(c.archive) + (overwrite ? " overwrite" : "");
      const std::string out = view_ + "/" + (overwrite ? "o" : "n") + std::string(c.archive);
      const json env = extract(archive_fixture(c.archive), out, overwrite);
      expect_error(env, "would_overwrite", "refused", where);
      if (HasFatalFailure()) return;
      const std::string target = out + "/" + c.second;
      EXPECT_EQ(env["error"]["details"], json({{"entry", c.second}, {"target", target}, {"conflictsWith", c.first}}))
          << where;
      EXPECT_EQ(env["error"]["message"], "条目 " + c.second + " 与本次解包的条目 " + c.first + " 落到同一个文件：" + target +
                                             "（目标文件夹不区分大小写或 Unicode 写法）。Tovalen 不覆盖本次解包写出的文件，"
                                             "请解包到区分大小写的文件夹。")
          << where;
      // One file, the first entry's, and nothing after the refusal.
      EXPECT_EQ(folder_tree(out).size(), 1u) << where;
      EXPECT_EQ(testing::read_file(out + "/" + c.first), c.kept) << where;
      EXPECT_FALSE(fs::exists(out + "/after.txt")) << where;
    }
  }
}

// A file that was there before the run may be replaced with overwrite, once. With one inode
// number per file, two entries that lead to it are found by the check pass, before anything is
// written. With one per name the check pass cannot tell them from two files: the first entry
// replaces the file, and the second finds there the size, time and bytes the first wrote.
TEST_P(FoldingFolder, TwoEntriesLeadingToOneExistingFileAreRefused) {
  const std::string out = view_ + "/out";
  fs::create_directories(out);
  std::ofstream(out + "/readme.TXT") << "mine\n";
  const json env = extract(archive_fixture("folded_names.zip"), out, true);
  expect_error(env, "would_overwrite", "refused", "existing");
  if (HasFatalFailure()) return;
  EXPECT_EQ(env["error"]["details"]["conflictsWith"], "Readme.txt");
  EXPECT_EQ(env["error"]["details"]["entry"], "README.TXT");
  EXPECT_EQ(folder_tree(out), (ExtractedTree{{"readme.TXT", GetParam() == Inodes::PerFile ? "mine\n" : "first\n"}}));
}

// Also over files of those names that were there before, with overwrite: each is replaced by
// its own entry, though its name folds to one the run wrote.
TEST(ArchiveExtract, NamesAFoldingFolderTakesForOneAreDistinctFilesOnLinux) {
  TempDir dir;
  const ExtractedTree extracted{{"Readme.txt", "first\n"}, {"README.TXT", "second\n"}, {"after.txt", "after\n"}};
  const json env = extract(archive_fixture("folded_names.zip"), dir / "out");
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(folder_tree(dir / "out"), extracted);

  // The file the first entry replaces and the one the second finds have one size and content.
  dir.write("again/Readme.txt", "first\n");
  dir.write("again/README.TXT", "first\n");
  const json again = extract(archive_fixture("folded_names.zip"), dir / "again", true);
  ASSERT_TRUE(again["ok"].get<bool>()) << again.dump();
  EXPECT_EQ(folder_tree(dir / "again"), extracted);
}

TEST(ArchiveExtract, NeverWritesThroughALinkInTheDestination) {
  TempDir dir;
  const std::string out = dir / "out";
  const std::string outside = dir / "outside";
  fs::create_directories(out);
  dir.write("outside/kept.txt", "outside\n");
  const std::string archive = archive_fixture("methods.zip");

  // A link at a folder entry, or in the way of a later file's folder: refused in the check
  // pass, even with overwrite, so no earlier entry is written either.
  const std::pair<std::string, std::string> links[] = {{"docs", "docs/"}, {"图片", "图片/说明.txt"}};
  for (const auto& [link, entry] : links) {
    fs::create_directory_symlink(outside, out + "/" + link);
    for (const json& overwrite : {json(false), json(true)}) {
      json env = extract(archive, out, overwrite);
      expect_error(env, "unsafe_archive_path", "refused", link);
      EXPECT_EQ(env["error"]["details"], json({{"entry", entry}}));
      EXPECT_EQ(folder_tree(out).size(), 1u) << link;
    }
    fs::remove(out + "/" + link);
  }

  // A link at a file target, pointing at a file or at nothing, counts as taken; replacing it
  // replaces the link itself.
  fs::create_symlink(outside + "/kept.txt", out + "/empty.json");
  expect_error(extract(archive, out), "would_overwrite", "refused", "link to a file");
  fs::remove(out + "/empty.json");
  fs::create_symlink(outside + "/missing.txt", out + "/empty.json");
  expect_error(extract(archive, out), "would_overwrite", "refused", "dangling link");
  EXPECT_EQ(folder_tree(out).size(), 1u);  // refused in the check pass: nothing written

  json env = extract(archive, out, true);
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_FALSE(fs::is_symlink(out + "/empty.json"));
  EXPECT_EQ(testing::read_file(out + "/empty.json"), "");
  EXPECT_EQ(folder_tree(outside), (ExtractedTree{{"kept.txt", "outside\n"}}));
}

TEST(ArchiveExtract, TheWritePassStillRefusesALinkThatAppearedAfterTheCheck) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  fs::create_directories(dir / "outside");
  auto archive = ZipArchive::open_file(archive_fixture("methods.zip"));
  ASSERT_TRUE(archive);
  ExtractRequest request{out, false, std::nullopt};
  auto plan = plan_extraction(*archive, request);
  ASSERT_TRUE(plan);

  fs::create_directory_symlink(dir / "outside", out + "/docs");
  auto written = write_extraction(*archive, request, *plan);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "unsafe_archive_path");
  EXPECT_TRUE(fs::is_empty(dir / "outside"));

  // A file that appeared meanwhile is not replaced without overwrite either.
  fs::remove(out + "/docs");
  dir.write("out/docs/stored.txt", "arrived late\n");
  written = write_extraction(*archive, request, *plan);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "would_overwrite");
  EXPECT_EQ(testing::read_file(out + "/docs/stored.txt"), "arrived late\n");
}

TEST(ArchiveExtract, TheWritePassNeverReplacesTheArchiveThroughAFolderSwappedAfterTheCheck) {
  TempDir dir;
  const std::string archive = dir.write("src/self_named.zip", testing::read_file(archive_fixture("self_named.zip")));
  const std::string before = testing::read_file(archive);
  fs::create_directories(dir / "out");
  auto opened = ZipArchive::open_file(archive);
  ASSERT_TRUE(opened);
  ExtractRequest request{dir / "out", true, platform::identity(archive)};
  auto plan = plan_extraction(*opened, request);
  ASSERT_TRUE(plan) << plan.error().message;

  // The destination now leads to the archive's own folder.
  fs::rename(dir / "out", dir / "elsewhere");
  fs::create_directory_symlink(dir / "src", dir / "out");
  auto written = write_extraction(*opened, request, *plan);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "output_would_overwrite_input");
  EXPECT_EQ(testing::read_file(archive), before);
  EXPECT_EQ(folder_tree(dir / "src").size(), 1u);  // no temporary file left either
}

TEST(ArchiveExtract, TheArchiveItselfIsNeverReplaced) {
  TempDir dir;
  const std::string archive = dir.write("self_named.zip", testing::read_file(archive_fixture("self_named.zip")));
  const std::string before = testing::read_file(archive);
  expect_error(extract(archive, dir.path()), "would_overwrite", "refused", "no overwrite");
  expect_error(extract(archive, dir.path(), true), "output_would_overwrite_input", "refused", "overwrite");
  EXPECT_EQ(testing::read_file(archive), before);
}

TEST(ArchiveExtract, StoredLinksBecomePlainFilesOfTheirText) {
  TempDir dir;
  json env = extract(archive_fixture("symlink_entry.zip"), dir / "out");
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(folder_tree(dir / "out"), (ExtractedTree{{"target.txt", "the target\n"}, {"link", "../../../etc/passwd"}}));
}

TEST(ArchiveExtract, NamesAreWrittenAsDecoded) {
  TempDir dir;
  ASSERT_TRUE(extract(archive_fixture("cp437_name.zip"), dir / "out")["ok"].get<bool>());
  EXPECT_EQ(folder_tree(dir / "out"), (ExtractedTree{{"café.txt", "cp437\n"}, {"报告.txt", "utf-8\n"}}));
}

TEST(ArchiveExtract, DestinationIsResolvedAgainstTheCurrentFolderAndNormalised) {
  TempDir dir;
  const std::string archive = archive_fixture("dot_components.zip");
  testing::with_current_dir(dir.path(), [&] {
    json env = extract(archive, "out/../out2");
    ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
    EXPECT_EQ(env["files"][0], dir / "out2/a.txt");
  });
  EXPECT_FALSE(fs::exists(dir / "out"));

  TempDir here;
  testing::with_current_dir(here.path(), [&] { ASSERT_TRUE(extract(archive, "")["ok"].get<bool>()); });
  EXPECT_EQ(testing::read_file(here / "a.txt"), "a\n");
}

TEST(ArchiveExtract, AnEmptyArchiveCreatesOnlyTheDestination) {
  TempDir dir;
  json env = extract(archive_fixture("empty_archive.zip"), dir / "a/b");
  ASSERT_TRUE(env["ok"].get<bool>()) << env.dump();
  EXPECT_EQ(env["written"], 0);
  EXPECT_EQ(env["files"], json::array());
  EXPECT_TRUE(fs::is_directory(dir / "a/b"));
}

TEST(ArchiveExtract, UnreadableArchivesWriteNothing) {
  for (const char* name : {"encrypted.zip", "not_a_zip.zip", "zero_bytes.zip", "truncated.zip"}) {
    TempDir dir;
    expect_error(extract(archive_fixture(name), dir / "out"), "bad_archive", "input", name);
    EXPECT_FALSE(fs::exists(dir / "out")) << name;
  }
}

TEST(ArchiveExtract, AChecksumFailureKeepsEarlierFilesAndLeavesNoPartialFile) {
  TempDir dir;
  json env = extract(archive_fixture("bad_crc.zip"), dir / "out");
  expect_error(env, "io_error", "internal", "bad crc");
  EXPECT_EQ(folder_tree(dir / "out"), (ExtractedTree{{"good.txt", "intact\n"}}));
}

TEST(ArchiveExtract, ANameTheFileSystemRefusesFailsInTheWritePassKeepingEarlierFiles) {
  TempDir dir;
  json env = extract(archive_fixture("long_name.zip"), dir / "out");
  expect_error(env, "io_error", "internal", "long name");
  EXPECT_EQ(folder_tree(dir / "out"), (ExtractedTree{{"first.txt", "1\n"}}));
}

TEST(ArchiveExtract, ParametersAreReadInOrder) {
  TempDir dir;
  json no_path = dispatch("archive.extract", {{"dest", dir.path()}});
  EXPECT_EQ(no_path["error"]["message"], "缺少字符串参数 path");
  json no_dest = dispatch("archive.extract", {{"path", dir / "missing.zip"}});
  EXPECT_EQ(no_dest["error"]["message"], "缺少字符串参数 dest");
  json missing = extract(dir / "missing.zip", dir / "out");
  expect_error(missing, "file_not_found", "input", "missing");
  dir.write("bundle.rar", "Rar!");
  json rar = extract(dir / "bundle.rar", dir / "out");
  expect_error(rar, "extract_backend_missing", "input", "rar");
  EXPECT_EQ(rar["error"]["details"], json({{"backend", "external_7z"}, {"format", "archive-external"}}));
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace tovalen
