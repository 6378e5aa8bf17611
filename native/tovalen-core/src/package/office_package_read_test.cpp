/*
 * Tests for reading packages from a file and from memory, using ZIP fixtures in the testdata
 * folder. They cover entry order and directory flags, and stored and deflated data. They also
 * cover name decoding by the encoding flag and refusals of damaged or unreadable archives with
 * exact codes and messages. The last tests cover a directory that lies about a size and the
 * arithmetic of the inflation limit.
 */
#include "package/office_package.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen {
namespace {

// Fixture paths are absolute, rooted at the source directory the build defines, so the tests do
// not depend on the working directory.
std::string package_fixture(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/package/testdata/" + name;
}

TEST(ReadPackage, ListsEntriesInCentralDirectoryOrderWithDirectories) {
  const auto package = read_package_entries(package_fixture("office_parts.zip"));
  ASSERT_TRUE(package.ok()) << package.error().message;

  struct Expected {
    const char* name;
    bool is_dir;
    std::size_t size;
  } expected[] = {
      {"[Content_Types].xml", false, 196}, {"_rels/.rels", false, 37},   {"word/", true, 0},
      {"word/document.xml", false, 1736},  {"word/empty.xml", false, 0}, {"media\\", true, 0},
      {"media\\image1.bin", false, 1024},
  };
  // There are seven entries. Either separator at the end of a name marks a directory, and a
  // zero-length part stays a file.
  ASSERT_EQ(package->size(), std::size(expected));
  for (std::size_t i = 0; i < package->size(); ++i) {
    const PackageEntry& entry = (*package)[i];
    EXPECT_EQ(entry.name, expected[i].name) << i;
    EXPECT_EQ(entry.is_dir, expected[i].is_dir) << i;
    EXPECT_EQ(entry.data.size(), expected[i].size) << i;
  }
  // Stored and deflated entries both come back whole.
  EXPECT_EQ((*package)[1].data, "<?xml version=\"1.0\"?><Relationships/>");
  const std::string& image = (*package)[6].data;
  // The image fixture holds the bytes 0 to 255 repeating, so a shift or truncation shows at the
  // first wrong index.
  for (std::size_t i = 0; i < image.size(); ++i) ASSERT_EQ(static_cast<unsigned char>(image[i]), i % 256);

  const auto text = package_part_text(*package, "word/document.xml");
  ASSERT_TRUE(text.ok());
  // The UTF-8 byte order mark comes through package_part_text untouched.
  EXPECT_EQ(text->substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text->find("<w:t>段落 39</w:t>"), std::string::npos);
}

TEST(ReadPackage, DecodesNamesByTheirEncodingFlag) {
  const auto package = read_package_entries(package_fixture("entry_names.zip"));
  ASSERT_TRUE(package.ok()) << package.error().message;
  ASSERT_EQ(package->size(), 4u);
  EXPECT_EQ((*package)[0].name, "café ╔═╗.txt");     // no flag: code page 437
  EXPECT_EQ((*package)[1].name, "报告/第一章.xml");  // flag: UTF-8
  EXPECT_EQ((*package)[2].name, "Word/document.xml");
  EXPECT_EQ((*package)[3].name, "word\\document.xml");  // back slash kept, not a directory
  EXPECT_FALSE((*package)[3].is_dir);

  // Neither the capitalised name nor the back-slash name equals "word/document.xml" byte for byte,
  // so the part counts as missing.
  const auto part = package_part_text(*package, "word/document.xml");
  ASSERT_FALSE(part.ok());
  EXPECT_EQ(part.error().code, "missing_ooxml_part");
}

TEST(ReadPackage, ParsesBytesAlreadyInMemory) {
  const std::string bytes = testing::read_file(package_fixture("office_parts.zip"));
  const auto from_bytes = read_package_bytes(bytes);
  const auto from_path = read_package_entries(package_fixture("office_parts.zip"));
  ASSERT_TRUE(from_bytes.ok() && from_path.ok());
  ASSERT_EQ(from_bytes->size(), from_path->size());
  for (std::size_t i = 0; i < from_bytes->size(); ++i) {
    EXPECT_EQ((*from_bytes)[i].name, (*from_path)[i].name);
    EXPECT_EQ((*from_bytes)[i].data, (*from_path)[i].data);
  }
}

TEST(ReadPackage, RefusesDamagedAndUnreadableArchives) {
  struct Case {
    const char* file;
    const char* code;
    ErrorClass cls;
    std::string message;
  } cases[] = {
      {"legacy_word.docx", "bad_archive", ErrorClass::Input, "压缩包读取失败：Not a zip archive"},
      {"empty.docx", "bad_archive", ErrorClass::Input, "压缩包读取失败：Not a zip archive"},
      {"truncated.zip", "bad_archive", ErrorClass::Input, "压缩包读取失败：Not a zip archive"},
      {"encrypted.zip", "bad_archive", ErrorClass::Input, "压缩包读取失败：No password provided"},
      {"unsupported_method.zip", "bad_archive", ErrorClass::Input,
       "压缩包读取失败：Compression method not supported"},
      {"bad_crc.zip", "io_error", ErrorClass::Internal, "CRC error"},
  };
  // Each refusal has a fixed code, class and message and no details. A CRC failure is internal,
  // and archives that cannot be opened are input errors.
  for (const Case& c : cases) {
    const auto package = read_package_entries(package_fixture(c.file));
    ASSERT_FALSE(package.ok()) << c.file;
    EXPECT_EQ(package.error().code, c.code) << c.file;
    EXPECT_EQ(package.error().cls, c.cls) << c.file;
    EXPECT_EQ(package.error().message, c.message) << c.file;
    EXPECT_FALSE(package.error().details.has_value()) << c.file;
  }
  // Zero bytes are refused as bad_archive, like a truncated file.
  EXPECT_EQ(read_package_bytes("").error().code, "bad_archive");
}

TEST(ReadPackage, DeclaredSizeDoesNotDecideWhatIsRead) {
  // The directory claims almost 4 GiB for a 13-byte entry: the data is what the stream holds.
  const auto package = read_package_entries(package_fixture("lying_size.zip"));
  ASSERT_TRUE(package.ok()) << package.error().message;
  ASSERT_EQ(package->size(), 1u);
  // The data is exactly the 13 bytes the stream holds, whatever size the directory declares.
  EXPECT_EQ((*package)[0].data, "<w:document/>");
}

TEST(ReadPackage, MissingFileAndFolderAreInputErrors) {
  testing::TempDir dir;
  // A missing file is io_error of input class. Write failures, by contrast, are internal.
  const auto package = read_package_entries(dir / "absent.docx");
  ASSERT_FALSE(package.ok());
  EXPECT_EQ(package.error().code, "io_error");
  EXPECT_EQ(package.error().cls, ErrorClass::Input);

  const auto folder = read_package_entries(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().code, "not_a_file");
  EXPECT_EQ(folder.error().cls, ErrorClass::Input);
}

TEST(ReadPackage, InflationLimitIsARatioOfTheFileUnderACeiling) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const struct {
    std::uint64_t file_bytes;
    std::uint64_t limit;
  } cases[] = {
      {0, 128 * kMiB},
      {1'000'000, 100'000'000 + 128 * kMiB},
      {19 * kMiB, 1900 * kMiB + 128 * kMiB},
      {20 * kMiB, 2048 * kMiB},  // 2128 MiB by the ratio: the ceiling
      {std::uint64_t{1} << 62, 2048 * kMiB},
  };
  // For example, 20 MiB gives 2000 + 128 = 2128 MiB by the ratio, so it is capped at 2048 MiB.
  // 2^62 takes the early return, where multiplying by 100 would overflow 64 bits.
  for (const auto& c : cases) EXPECT_EQ(package_inflation_limit(c.file_bytes), c.limit) << c.file_bytes;
}

}  // namespace
}  // namespace tovalen
