/*
 * Checks archive snapshots built through inspect_document: units per file, the 500-unit cap, empty
 * archives and macro-bearing Office files read as archives, damaged archives, and formats needing
 * an external unpacker refused before reading.
 */
#include "inspect/archive_snapshot.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "inspect/inspect_document.h"
#include "inspect/snapshot_budget.h"
#include "lib/sha256.h"

namespace tovalen {
namespace {

using testing::archive_fixture;
using testing::TempDir;

TEST(ArchiveSnapshot, OneUnitPerFileFolderEntriesOnlyCounted) {
  auto doc = inspect_document(archive_fixture("folders.zip"));
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->format, "archive");
  EXPECT_EQ(doc->shadow.granularity, "entry");
  EXPECT_EQ(doc->shadow.sourceSha256, sha256_hex(testing::read_file(archive_fixture("folders.zip"))));
  // Folders count in directories but give no unit, and uncompressedBytes sums the files' sizes, 12
  // + 15 + 24 = 51.
  EXPECT_EQ(doc->summary.dump(), R"({"directories":2,"entries":3,"uncompressedBytes":51})");

  struct Expected {
    std::string id, label, text;
  } expected[] = {
      {"entry:1", "docs/a.txt", "docs/a.txt · 12 字节 · 格式 text"},
      {"entry:2", "img/logo.png", "img/logo.png · 15 字节 · 格式 image"},
      {"entry:3", "v1.0/notes", "v1.0/notes · 24 字节 · 格式 unsupported"},
  };
  ASSERT_EQ(doc->units.size(), std::size(expected));
  for (std::size_t i = 0; i < doc->units.size(); ++i) {
    const Unit& u = doc->units[i];
    EXPECT_EQ(u.id, expected[i].id);
    EXPECT_EQ(u.kind, "entry");
    EXPECT_EQ(u.label, expected[i].label);
    EXPECT_EQ(u.text, expected[i].text);
    EXPECT_EQ(u.textSha256, sha256_hex(u.text));
    EXPECT_FALSE(u.note.has_value());
  }
}

TEST(ArchiveSnapshot, UnitsStopAt500WhileTheCountsCoverEveryFile) {
  // Exactly 500 files fills the cap without passing it, so no truncated key appears.
  auto five_hundred = inspect_document(archive_fixture("files_500.zip"));
  ASSERT_TRUE(five_hundred);
  EXPECT_EQ(five_hundred->units.size(), 500u);
  EXPECT_FALSE(five_hundred->summary.contains("truncated"));

  // With 501 files the last file gets no unit but still counts in entries, uncompressedBytes and
  // omitted.
  auto more = inspect_document(archive_fixture("files_501.zip"));
  ASSERT_TRUE(more);
  EXPECT_EQ(more->units.size(), 500u);
  EXPECT_EQ(more->units.back().id, "entry:500");
  EXPECT_EQ(more->units.back().label, "f/0499.txt");
  EXPECT_EQ(more->summary["entries"], 501);
  EXPECT_EQ(more->summary["uncompressedBytes"], 10 * 7 + 90 * 8 + 401 * 9);  // "file {i}\n", the omitted one too
  EXPECT_EQ(more->summary["truncated"].dump(),
            R"({"hint":"用 `tovalen archive list` 拿完整清单；快照只铺前 500 条。","omitted":1,"shown":500})");
}

TEST(ArchiveSnapshot, EmptyArchiveAndMacroOfficeFiles) {
  auto empty = inspect_document(archive_fixture("empty_archive.zip"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->units.empty());
  EXPECT_EQ(empty->summary.dump(), R"({"directories":0,"entries":0,"uncompressedBytes":0})");

  TempDir dir;
  // A .docm copy of a ZIP fixture is inspected as a plain archive, one unit per stored file.
  const std::string docm = dir.write("macros.docm", testing::read_file(archive_fixture("methods.zip")));
  auto doc = inspect_document(docm);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->format, "archive");
  EXPECT_EQ(doc->units.size(), 5u);
}

TEST(ArchiveSnapshot, DamagedArchivesFailWithoutAPartialSnapshot) {
  // Each of these, the empty file included, fails as bad_archive and yields no snapshot.
  for (const char* name : {"not_a_zip.zip", "zero_bytes.zip", "truncated.zip"}) {
    auto doc = inspect_document(archive_fixture(name));
    ASSERT_FALSE(doc) << name;
    EXPECT_EQ(doc.error().code, "bad_archive") << name;
  }
}

TEST(ArchiveSnapshot, ExternalUnpackerFormatsAreRefusedBeforeTheFileIsRead) {
  TempDir dir;
  // The contents are never read; only the extension picks the row.
  dir.write("bundle.7z", "7z\xbc\xaf\x27\x1c");
  // A folder cannot be read at all: the refusal shows that reading never started.
  std::filesystem::create_directories(dir / "disc.iso");
  for (const char* name : {"bundle.7z", "disc.iso"}) {
    auto doc = inspect_document(dir / name);
    ASSERT_FALSE(doc) << name;
    EXPECT_EQ(doc.error().code, "extract_backend_missing") << name;
    EXPECT_EQ(doc.error().cls, ErrorClass::Input);
    EXPECT_EQ(doc.error().message.rfind("压缩包（需外部解包器）", 0), 0u);
    EXPECT_EQ(doc.error().details, (json{{"backend", "external_7z"}, {"format", "archive-external"}}));
  }

  // The builder refuses the row on its own as well.
  const FormatSpec* row = format_for_extension("rar");
  ASSERT_NE(row, nullptr);
  const std::string path = dir / "x.rar";
  // A zero budget is enough, because the refusal charges nothing.
  MemoryBudget budget = snapshot_budget(0);
  // Empty bytes and a path never written: the builder refuses on the row's capability alone,
  // before listing anything.
  auto built = build_archive_snapshot(BuildInput{path, "", *row, budget});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().code, "extract_backend_missing");
}

}  // namespace
}  // namespace tovalen
