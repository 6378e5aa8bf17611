/*
 * Exercises inspect_document from the outside: which refusal a bad path gets and which check wins
 * when several could apply, how a snapshot ties its source record and units to the bytes read, and
 * the key order of its JSON forms. Each test works in a fresh TempDir. The refusal cases check
 * code, class and details, and check the message only where one is given.
 */
#include "inspect/inspect_document.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib/sha256.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::TempDir;

// Several files could be refused by more than one check. missing.doc and missing.exe do not exist,
// so file_not_found comes before the legacy and unsupported checks. old.DOC is reported with its
// extension lower-cased. folder.txt and pipe.md carry accepted extensions but are not regular
// files, so they get not_a_file.
TEST(InspectDocument, ChecksComeInOrderMissingLegacyUnsupportedViewOnly) {
  TempDir dir;
  dir.write("old.DOC", "binary");
  dir.write("sheet.xls", "binary");
  dir.write("noext", "x");
  dir.write("tool.exe", "x");
  dir.write("pic.png", "x");
  dir.write("model.stl", "x");
  std::filesystem::create_directories(dir / "folder.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);

  struct Case {
    std::string name;
    std::string code;
    ErrorClass cls;
    json details;
    std::string message;
  } cases[] = {
      {"missing.doc", "file_not_found", ErrorClass::Input, {{"path", dir / "missing.doc"}},
       "文件不存在：" + (dir / "missing.doc")},
      {"missing.exe", "file_not_found", ErrorClass::Input, {{"path", dir / "missing.exe"}}, ""},
      {"old.DOC", "legacy_binary_format", ErrorClass::Refused, {{"extension", "doc"}}, ""},
      {"sheet.xls", "legacy_binary_format", ErrorClass::Refused, {{"extension", "xls"}},
       "旧版 .xls 是二进制格式，请先另存为 .xlsx。"},
      {"noext", "unsupported_format", ErrorClass::Input, {{"extension", ""}},
       "暂不支持 .（无扩展名）；用 `tovalen formats` 看当前支持的全部格式。"},
      {"tool.exe", "unsupported_format", ErrorClass::Input, {{"extension", "exe"}},
       "暂不支持 .exe；用 `tovalen formats` 看当前支持的全部格式。"},
      {"pic.png", "format_not_inspectable", ErrorClass::Input, {{"format", "image"}},
       "图片 只能预览标注，无法解析成结构化快照喂给 AI。"},
      {"model.stl", "format_not_inspectable", ErrorClass::Input, {{"format", "model3d"}}, ""},
      {"folder.txt", "not_a_file", ErrorClass::Input, {{"path", dir / "folder.txt"}},
       "不是普通文件（文件夹、管道、设备或套接字）：" + (dir / "folder.txt")},
      {"pipe.md", "not_a_file", ErrorClass::Input, {{"path", dir / "pipe.md"}}, ""},  // opened without waiting
  };
  // A case with null details expects the error to carry none, and an empty message skips the
  // message check.
  for (const Case& c : cases) {
    auto r = inspect_document(dir / c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code, c.code) << c.name;
    EXPECT_EQ(r.error().cls, c.cls) << c.name;
    if (c.details.is_null()) {
      EXPECT_FALSE(r.error().details.has_value()) << c.name;
    } else {
      EXPECT_EQ(r.error().details.value_or(json()), c.details) << c.name;
    }
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().message, c.message) << c.name;
    }
  }
}

TEST(InspectDocument, SnapshotIsBoundToTheBytesRead) {
  TempDir dir;
  const std::string bytes = "# Title\nline\n\nsecond\n";
  dir.write("sub/notes.md", bytes);
  testing::with_current_dir(dir / "sub", [&] {
    // The path with ".." and "." is resolved against the changed current directory, and
    // source.path is expected as the normalized absolute path. The text splits at its blank line
    // into document:1 and document:2, each unit holding the hash of its own text.
    auto doc = inspect_document("../sub/./notes.md");
    ASSERT_TRUE(doc) << doc.error().message;
    EXPECT_EQ(doc->source.path, dir / "sub/notes.md");
    EXPECT_EQ(doc->source.extension, "md");
    EXPECT_EQ(doc->source.bytes, bytes.size());
    EXPECT_EQ(doc->source.sha256, sha256_hex(bytes));
    EXPECT_EQ(doc->shadow.sourceSha256, doc->source.sha256);
    EXPECT_EQ(doc->shadow.granularity, "document");
    ASSERT_EQ(doc->units.size(), 2u);
    for (std::size_t i = 0; i < doc->units.size(); ++i) {
      EXPECT_EQ(doc->units[i].id, "document:" + std::to_string(i + 1));
      EXPECT_EQ(doc->units[i].textSha256, sha256_hex(doc->units[i].text));
    }
  });
}

TEST(InspectDocument, JsonFormsKeepTheirKeyOrders) {
  TempDir dir;
  auto doc = inspect_document(dir.write("a.html", "<p>Hello</p>"));
  ASSERT_TRUE(doc);
  const json j = to_json(*doc);
  EXPECT_EQ(j["units"][0].dump(), R"({"id":"document:1","kind":"document","label":"文本块 1","text":"<p>Hello</p>","textSha256":")" +
                                      sha256_hex("<p>Hello</p>") + R"("})");
  // The shadow object's dump begins with granularity, lossy, producer and profile, which is
  // alphabetical order, not the order in which to_json writes its keys.
  EXPECT_EQ(j["shadow"].dump().rfind(R"({"granularity":"document","lossy":true,"producer":"tovalen-core/1.2.1","profile")", 0), 0u);
  Unit noted = doc->units[0];
  noted.note = "n";
  // serialize_unit keeps insertion order, so the note comes last; in alphabetical order it would
  // fall between label and text.
  EXPECT_EQ(serialize_unit(noted).dump().rfind(R"({"id":"document:1","kind":"document","label":"文本块 1","text":)", 0), 0u);
  EXPECT_EQ(serialize_unit(noted).back(), "n");
  // verify_result reports the unit count, the format id and the same source object that to_json
  // gives.
  const json v = verify_result(*doc);
  EXPECT_EQ(v["units"], 1);
  EXPECT_EQ(v["format"], "html");
  EXPECT_EQ(v["file"], j["source"]);
}

}  // namespace
}  // namespace tovalen
