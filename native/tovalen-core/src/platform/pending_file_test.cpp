#include "platform/pending_file.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen::platform {
namespace {

namespace fs = std::filesystem;
using tovalen::testing::read_file;
using tovalen::testing::TempDir;

std::set<std::string> folder_entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The two ways of naming the target: inside a folder held open, or by path beside the file.
enum class Mode { InFolder, BesidePath };

std::optional<IoError> create(PendingFile& file, Mode mode, const std::string& folder, const std::string& name) {
  if (mode == Mode::BesidePath) return file.create_beside(folder + "/" + name);
  DirFd dir;
  if (auto err = open_directory(folder, dir)) return err;
  return file.create_in(dir, name);
}

const char* mode_name(Mode mode) { return mode == Mode::InFolder ? "in an open folder" : "beside a path"; }

TEST(PendingFile, AppearsUnderItsNameOnlyWhenPublishedWithEverythingWritten) {
  // Past the 64 KiB read_back starts with, written both through write() and through fd().
  const std::string head(100 * 1024, 'a');
  const std::string tail = "and the rest";
  for (Mode mode : {Mode::InFolder, Mode::BesidePath}) {
    for (Replace replace : {Replace::No, Replace::Yes}) {
      SCOPED_TRACE(std::string(mode_name(mode)) + (replace == Replace::Yes ? ", replacing" : ", not replacing"));
      TempDir dir;
      PendingFile file;
      ASSERT_FALSE(create(file, mode, dir.path(), "out.txt"));
      ASSERT_FALSE(file.write(head));
      ASSERT_EQ(::write(file.fd(), tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
      std::string back;
      ASSERT_FALSE(file.read_back(back));
      EXPECT_EQ(back, head + tail);

      // Until published, only the temporary file stands in the folder.
      const auto names = folder_entries(dir.path());
      ASSERT_EQ(names.size(), 1u);
      EXPECT_TRUE(names.begin()->starts_with(".tovalen-")) << *names.begin();
      EXPECT_TRUE(names.begin()->ends_with(".tmp")) << *names.begin();

      ASSERT_FALSE(file.publish(replace));
      EXPECT_EQ(file.fd(), -1);
      EXPECT_EQ(folder_entries(dir.path()), std::set<std::string>{"out.txt"});
      EXPECT_EQ(read_file(dir / "out.txt"), head + tail);
    }
  }
}

TEST(PendingFile, APathWithoutAFolderIsBesideTheCurrentOne) {
  TempDir dir;
  tovalen::testing::with_current_dir(dir.path(), [] {
    PendingFile file;
    ASSERT_FALSE(file.create_beside("out.txt"));
    ASSERT_FALSE(file.write("here"));
    ASSERT_FALSE(file.publish(Replace::No));
  });
  EXPECT_EQ(read_file(dir / "out.txt"), "here");
}

// What may stand under the target name before publishing.
struct Occupant {
  const char* what;
  std::function<void(const TempDir&)> place;
  bool replaceable = true;  // by publish(Replace::Yes)
};

const Occupant kOccupants[] = {
    {"a file", [](const TempDir& d) { d.write("in/out.txt", "earlier"); }},
    {"a link to a file", [](const TempDir& d) { fs::create_symlink(d / "outside/kept.txt", d / "in/out.txt"); }},
    {"a dangling link", [](const TempDir& d) { fs::create_symlink(d / "outside/missing.txt", d / "in/out.txt"); }},
    {"a folder", [](const TempDir& d) { d.write("in/out.txt/inner.txt", "inner"); }, false},
};

// The target folder "in", with the occupant under "out.txt", and a folder "outside" that links
// point into.
struct Scene {
  TempDir dir;
  std::string in = dir / "in";
  explicit Scene(const Occupant& occupant) {
    dir.write("outside/kept.txt", "outside");
    fs::create_directory(in);
    occupant.place(dir);
  }
  // Everything below the test folder, a link by its text: what a publish must not change.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
      const std::string rel = item.path().lexically_relative(dir.path()).string();
      if (item.is_symlink()) {
        out[rel] = "link " + fs::read_symlink(item.path()).string();
      } else if (item.is_directory()) {
        out[rel] = "folder";
      } else {
        out[rel] = read_file(item.path().string());
      }
    }
    return out;
  }
};

TEST(PendingFile, WithoutReplaceATakenNameIsReportedAndLeftAsItWas) {
  for (const Occupant& occupant : kOccupants) {
    for (Mode mode : {Mode::InFolder, Mode::BesidePath}) {
      SCOPED_TRACE(std::string(occupant.what) + ", " + mode_name(mode));
      Scene scene(occupant);
      const auto before = scene.tree();
      PendingFile file;
      ASSERT_FALSE(create(file, mode, scene.in, "out.txt"));
      ASSERT_FALSE(file.write("new"));
      const std::optional<IoError> err = file.publish(Replace::No);
      ASSERT_TRUE(err);
      EXPECT_TRUE(is_name_taken(*err)) << err->message();
      EXPECT_EQ(scene.tree(), before);  // the temporary file is gone too
    }
  }
}

TEST(PendingFile, ReplacingSwapsAFileOrLinkWholeAndNeverWritesThroughTheLink) {
  for (const Occupant& occupant : kOccupants) {
    for (Mode mode : {Mode::InFolder, Mode::BesidePath}) {
      SCOPED_TRACE(std::string(occupant.what) + ", " + mode_name(mode));
      Scene scene(occupant);
      auto expected = scene.tree();
      PendingFile file;
      ASSERT_FALSE(create(file, mode, scene.in, "out.txt"));
      ASSERT_FALSE(file.write("new"));
      const std::optional<IoError> err = file.publish(Replace::Yes);
      if (!occupant.replaceable) {
        // A folder is never replaced; the failure is not a taken name.
        ASSERT_TRUE(err);
        EXPECT_FALSE(is_name_taken(*err));
      } else {
        ASSERT_FALSE(err) << err->message();
        expected["in/out.txt"] = "new";
        EXPECT_FALSE(fs::is_symlink(scene.in + "/out.txt"));
      }
      // Outside the name nothing changed: a link's target was not written nor created.
      EXPECT_EQ(scene.tree(), expected);
    }
  }
}

TEST(PendingFile, NothingIsLeftWhenDroppedOrWhenPublishingFails) {
  TempDir dir;
  {
    PendingFile dropped;
    ASSERT_FALSE(dropped.create_beside(dir / "out.txt"));
    ASSERT_FALSE(dropped.write("unfinished"));
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // A name the file system refuses fails at the rename; the data is gone with the temporary file.
  for (Replace replace : {Replace::No, Replace::Yes}) {
    PendingFile file;
    ASSERT_FALSE(file.create_beside(dir / std::string(300, 'n')));
    ASSERT_FALSE(file.write("data"));
    const auto err = file.publish(replace);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, ENAMETOOLONG);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Spent by the failure: no second attempt, no write.
    EXPECT_EQ(file.fd(), -1);
    EXPECT_TRUE(file.write("more"));
    EXPECT_TRUE(file.publish(replace));
  }
}

TEST(PendingFile, APublishedFileIsNoLongerItsToRemove) {
  TempDir dir;
  {
    PendingFile file;
    ASSERT_FALSE(file.create_beside(dir / "out.txt"));
    ASSERT_FALSE(file.write("kept"));
    ASSERT_FALSE(file.publish(Replace::No));
    // A second publish has nothing to publish and must not disturb the first.
    const auto again = file.publish(Replace::Yes);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code, EBADF);
  }
  EXPECT_EQ(folder_entries(dir.path()), std::set<std::string>{"out.txt"});
  EXPECT_EQ(read_file(dir / "out.txt"), "kept");
}

TEST(PendingFile, TheFolderIsHeldOpenFromCreationToPublishing) {
  // The folder is renamed and a link to elsewhere put in its place while the file is written:
  // the file is still published in the folder it was created in.
  for (Mode mode : {Mode::InFolder, Mode::BesidePath}) {
    SCOPED_TRACE(mode_name(mode));
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "elsewhere");
    PendingFile file;
    ASSERT_FALSE(create(file, mode, dir / "a", "out.txt"));
    fs::rename(dir / "a", dir / "moved");
    fs::create_directory_symlink(dir / "elsewhere", dir / "a");
    ASSERT_FALSE(file.write("data"));
    ASSERT_FALSE(file.publish(Replace::No));
    EXPECT_EQ(read_file(dir / "moved/out.txt"), "data");
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  }
}

TEST(PendingFile, AProtectedFileIsNeverReplacedByAnyOfItsNames) {
  // "src/input.txt" is protected; "src/hard.txt" is another name of it. The target is named in
  // "src" directly or through "via", a link to "src".
  struct Case {
    const char* target;
    bool refused;  // with is_protected_file, in both modes
  } cases[] = {
      {"src/input.txt", true},
      {"src/hard.txt", true},
      {"via/input.txt", true},
      {"src/link.txt", false},   // a link to the input: replaced as a whole, or a taken name
      {"src/other.txt", false},  // any other file
  };
  for (const Case& c : cases) {
    for (Replace replace : {Replace::No, Replace::Yes}) {
      SCOPED_TRACE(std::string(c.target) + (replace == Replace::Yes ? ", replacing" : ", not replacing"));
      TempDir dir;
      const std::string input = dir.write("src/input.txt", "the input");
      dir.write("src/other.txt", "another file");
      fs::create_hard_link(input, dir / "src/hard.txt");
      fs::create_symlink("input.txt", dir / "src/link.txt");
      fs::create_directory_symlink(dir / "src", dir / "via");
      PendingFile file;
      file.protect(*identity(input));
      ASSERT_FALSE(file.create_beside(dir / c.target));
      ASSERT_FALSE(file.write("new"));
      const std::optional<IoError> err = file.publish(replace);
      EXPECT_EQ(read_file(input), "the input");
      EXPECT_EQ(folder_entries(dir / "src"), (std::set<std::string>{"hard.txt", "input.txt", "link.txt", "other.txt"}));
      if (c.refused) {
        ASSERT_TRUE(err);
        EXPECT_TRUE(is_protected_file(*err)) << err->message();
        EXPECT_FALSE(is_name_taken(*err));
      } else if (replace == Replace::No) {
        ASSERT_TRUE(err);
        EXPECT_TRUE(is_name_taken(*err));
      } else {
        ASSERT_FALSE(err) << err->message();
        EXPECT_EQ(read_file(dir / c.target), "new");
      }
    }
  }
}

TEST(PendingFile, TheProtectionIsCheckedInTheFolderItPublishesIn) {
  // The path to the folder leads to the input's folder by the time of publishing: the file is
  // still published in the folder it was created in, beside nothing it must protect.
  TempDir dir;
  const std::string input = dir.write("src/input.txt", "the input");
  fs::create_directories(dir / "out");
  PendingFile file;
  file.protect(*identity(input));
  ASSERT_FALSE(file.create_beside(dir / "out/input.txt"));
  fs::rename(dir / "out", dir / "moved");
  fs::create_directory_symlink(dir / "src", dir / "out");
  ASSERT_FALSE(file.write("new"));
  ASSERT_FALSE(file.publish(Replace::Yes));
  EXPECT_EQ(read_file(input), "the input");
  EXPECT_EQ(read_file(dir / "moved/input.txt"), "new");
}

TEST(PendingFile, CreationRefusesATargetThatCannotBeAFileAndCreatesNothing) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  struct Case {
    std::string path;
    int code;
  } beside[] = {
      {"", EISDIR},
      {"/", EISDIR},
      {dir / "sub/", EISDIR},
      {dir / "sub/.", EISDIR},
      {dir / "sub/..", EISDIR},
      {dir / "missing/out.txt", ENOENT},
  };
  for (const Case& c : beside) {
    SCOPED_TRACE("beside " + c.path);
    PendingFile file;
    const auto err = file.create_beside(c.path);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, c.code) << err->message();
    EXPECT_EQ(file.fd(), -1);
  }

  DirFd sub;
  ASSERT_FALSE(open_directory(dir / "sub", sub));
  for (const std::string name : {"", ".", "..", "a/b"}) {
    SCOPED_TRACE("in the folder: \"" + name + "\"");
    PendingFile file;
    const auto err = file.create_in(sub, name);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, EINVAL);
  }
  EXPECT_EQ(folder_entries(dir.path()), std::set<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

}  // namespace
}  // namespace tovalen::platform
