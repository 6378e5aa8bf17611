/*
 * Tests for writing packages. They check round trips through the reader and the fixed fields of
 * each central-directory record and its local header. They also check that unzip and zipinfo
 * accept the output, and cover directory and non-ASCII names, duplicates, the record-count limit,
 * and folder creation and file replacement. The remaining tests cover unwritable paths and
 * descriptors the caller opened. parse_archive and le decode the bytes directly, so the fields are
 * checked without relying on the reader.
 */
#include "package/office_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::TempDir;

std::string input_package(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/package/testdata/" + name;
}

// Reads a little-endian value `width` bytes wide at `at`, starting from the last byte. For
// example, bytes 50 4B 05 06 give 0x06054B50. at() throws rather than reading past the end.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

// The fields of one central-directory record and of the local header it points to.
struct Record {
  std::uint32_t made_by, flags, method, time, date, crc, compressed, size, extra, comment, external;
  std::string name;
  std::uint32_t local_flags, local_method, local_time, local_date, local_crc, local_extra;
  std::string local_name;
};

// Walks the archive from its end record; the end record must sit at the very end.
std::vector<Record> parse_archive(const std::string& zip) {
  // Without a comment the end record is 22 bytes, so it starts 22 bytes before the end. Offsets
  // 10, 12 and 16 give the record count, the directory size and the directory start. The directory
  // must end exactly where the end record begins.
  const std::size_t end = zip.size() - 22;
  EXPECT_EQ(le(zip, end, 4), 0x06054B50u);
  EXPECT_EQ(le(zip, end + 20, 2), 0u);  // no archive comment
  const std::uint32_t count = le(zip, end + 10, 2);
  std::size_t at = le(zip, end + 16, 4);
  EXPECT_EQ(at + le(zip, end + 12, 4), end);
  std::vector<Record> records;
  // Each central record is 46 fixed bytes plus its name, extra field and comment. Offset 42 points
  // to the local header, which keeps its name length at 26 and the name itself at 30.
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(le(zip, at, 4), 0x02014B50u);
    Record r{};
    r.made_by = le(zip, at + 4, 2);
    r.flags = le(zip, at + 8, 2);
    r.method = le(zip, at + 10, 2);
    r.time = le(zip, at + 12, 2);
    r.date = le(zip, at + 14, 2);
    r.crc = le(zip, at + 16, 4);
    r.compressed = le(zip, at + 20, 4);
    r.size = le(zip, at + 24, 4);
    const std::uint32_t name_len = le(zip, at + 28, 2);
    r.extra = le(zip, at + 30, 2);
    r.comment = le(zip, at + 32, 2);
    r.external = le(zip, at + 38, 4);
    const std::uint32_t local = le(zip, at + 42, 4);
    r.name = zip.substr(at + 46, name_len);
    at += 46 + name_len + r.extra + r.comment;

    EXPECT_EQ(le(zip, local, 4), 0x04034B50u);
    r.local_flags = le(zip, local + 6, 2);
    r.local_method = le(zip, local + 8, 2);
    r.local_time = le(zip, local + 10, 2);
    r.local_date = le(zip, local + 12, 2);
    r.local_crc = le(zip, local + 14, 4);
    r.local_extra = le(zip, local + 28, 2);
    r.local_name = zip.substr(local + 30, le(zip, local + 26, 2));
    records.push_back(r);
  }
  return records;
}

struct Command {
  int status;
  std::string out;
};

// Runs a command through the shell with stderr merged into out. status is the raw pclose value, so
// 0 means exit code 0, and -1 means the pipe could not be opened.
Command run_shell(const std::string& command) {
  Command result{-1, ""};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) result.out.append(buf, n);
  result.status = ::pclose(pipe);
  return result;
}

// Compares names, directory flags and data in order, and stops at once if the counts differ.
void expect_same_entries(const Package& a, const Package& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name) << i;
    EXPECT_EQ(a[i].is_dir, b[i].is_dir) << i;
    EXPECT_EQ(a[i].data, b[i].data) << a[i].name;
  }
}

TEST(WritePackage, RoundTripKeepsNamesOrderAndBytesWithFixedRecordFields) {
  TempDir dir;
  const auto source = read_package_entries(input_package("office_parts.zip"));
  ASSERT_TRUE(source.ok()) << source.error().message;
  const std::string out = dir / "copy.docx";
  ASSERT_TRUE(write_package(*source, out).ok());

  const auto again = read_package_entries(out);
  ASSERT_TRUE(again.ok()) << again.error().message;
  expect_same_entries(*source, *again);

  const auto records = parse_archive(testing::read_file(out));
  ASSERT_EQ(records.size(), source->size());
  for (const Record& r : records) {
    SCOPED_TRACE(r.name);
    const bool dir_record = r.name.back() == '/' || r.name.back() == '\\';
    // These are the writer's fixed fields. Host is Unix, files are deflated and directories
    // stored, and the upper external bits hold mode 0755 for directories and 0644 for files. The
    // DOS date 0x0021 with time 0 is 1 January 1980, 00:00. There are no flags, extras or
    // comments, and the local header matches the central record.
    EXPECT_EQ(r.made_by >> 8, 3u);  // Unix
    EXPECT_EQ(r.method, dir_record ? 0u : 8u);
    EXPECT_EQ(r.external >> 16, dir_record ? 040755u : 0100644u);
    EXPECT_EQ(r.date, 0x0021u);
    EXPECT_EQ(r.time, 0u);
    EXPECT_EQ(r.flags, 0u);  // plain ASCII names: no UTF-8 flag, no descriptor, no encryption
    EXPECT_EQ(r.extra + r.comment + r.local_extra, 0u);
    EXPECT_EQ(r.local_name, r.name);
    EXPECT_EQ(r.local_method, r.method);
    EXPECT_EQ(r.local_flags, r.flags);
    EXPECT_EQ(r.local_date, 0x0021u);
    EXPECT_EQ(r.local_time, 0u);
    EXPECT_EQ(r.local_crc, r.crc);
    if (dir_record) {
      EXPECT_EQ(r.compressed + r.size, 0u);
    }
  }
  // The empty part is still a deflated record.
  EXPECT_EQ(records[4].name, "word/empty.xml");
  EXPECT_EQ(records[4].size, 0u);
  EXPECT_GT(records[4].compressed, 0u);
}

TEST(WritePackage, ExternalToolsAcceptTheArchive) {
  TempDir dir;
  const auto source = read_package_entries(input_package("office_parts.zip"));
  ASSERT_TRUE(source.ok());
  Package package = *source;
  package_set_entry(package, "docProps/标题.xml", "<title>报告</title>");
  const std::string out = dir / "copy.docx";
  ASSERT_TRUE(write_package(package, out).ok());

  // Both checks run the unzip and zipinfo tools through the shell, so those tools must be
  // installed.
  const Command test = run_shell("unzip -t '" + out + "'");
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;

  // zipinfo -T: permissions, version and host, size, type, method, yyyymmdd.hhmmss, name.
  const Command info = run_shell("zipinfo -T '" + out + "'");
  ASSERT_EQ(info.status, 0) << info.out;
  std::istringstream lines(info.out);
  std::string line;
  int files = 0, dirs = 0;
  while (std::getline(lines, line)) {
    // File and directory lines are counted by their permission prefix. Any other line, such as the
    // header or summary, must not show the fixed timestamp. The fixture's five files plus the
    // added part make 6, beside its 2 directories.
    if (line.rfind("-rw-r--r--", 0) == 0) {
      ++files;
      EXPECT_NE(line.find(" unx "), std::string::npos) << line;
      EXPECT_NE(line.find(" defN 19800101.000000 "), std::string::npos) << line;
    } else if (line.rfind("drwxr-xr-x", 0) == 0) {
      ++dirs;
      EXPECT_NE(line.find(" stor 19800101.000000 "), std::string::npos) << line;
    } else {
      EXPECT_EQ(line.find("19800101"), std::string::npos) << "unexpected record: " << line;
    }
  }
  EXPECT_EQ(files, 6);
  EXPECT_EQ(dirs, 2);
  EXPECT_NE(info.out.find("docProps/标题.xml"), std::string::npos) << info.out;  // UTF-8 flag honoured
}

TEST(WritePackage, DirectoryRecordsAndNonAsciiNames) {
  TempDir dir;
  const Package package = {
      {"word", "", true},            // a directory whose name lacks the separator gets "/"
      {"media\\", "", true},         // a back slash already ends it
      {"empty/", "ignored", true},   // data of a directory is not written
      {"café ╔═╗.txt", "cp437 name read earlier", false},
  };
  const std::string out = dir / "dirs.zip";
  ASSERT_TRUE(write_package(package, out).ok());
  const auto records = parse_archive(testing::read_file(out));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].name, "word/");
  EXPECT_EQ(records[1].name, "media\\");
  // Bit 11 (0x800) marks the name as UTF-8 in both headers. That is why the name reads back
  // unchanged instead of being decoded as code page 437.
  EXPECT_EQ(records[3].flags & 0x800, 0x800u);
  EXPECT_EQ(records[3].local_flags & 0x800, 0x800u);

  const auto again = read_package_entries(out);
  ASSERT_TRUE(again.ok()) << again.error().message;
  ASSERT_EQ(again->size(), 4u);
  EXPECT_EQ((*again)[0].name, "word/");
  EXPECT_TRUE((*again)[0].is_dir);
  EXPECT_TRUE((*again)[2].data.empty());
  EXPECT_EQ((*again)[3].name, "café ╔═╗.txt");
  EXPECT_EQ((*again)[3].data, "cp437 name read earlier");
}

TEST(WritePackage, DuplicateNameFailsWhenReachedAndLeavesTheFile) {
  TempDir dir;
  struct Case {
    Package package;
    const char* duplicate;
  } cases[] = {
      {{{"a.xml", "1", false}, {"b.xml", "2", false}, {"a.xml", "3", false}}, "a.xml"},
      {{{"d", "", true}, {"d/", "", true}}, "d/"},  // equal once the separator is added
  };
  // Each case writes to the same path, and each failed write still leaves a file there, because
  // write_package does not remove it.
  for (const Case& c : cases) {
    const std::string out = dir / "dup.zip";
    const Status written = write_package(c.package, out);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, "zip_write");
    EXPECT_EQ(written.error().cls, ErrorClass::Internal);
    EXPECT_NE(written.error().message.find(c.duplicate), std::string::npos) << written.error().message;
    EXPECT_FALSE(written.error().details.has_value());
    EXPECT_TRUE(std::filesystem::exists(out));
  }
}

TEST(WritePackage, RefusesMoreRecordsThanThePlainEndRecordCounts) {
  // 0xFFFF in the end record's count means "see the ZIP64 record", which is never written.
  TempDir dir;
  Package package;
  // The names "0" to "65533" are all distinct, so only the record count can make the next write
  // fail.
  for (int i = 0; i < 0xFFFE; ++i) package.push_back({std::to_string(i), "", false});
  ASSERT_TRUE(write_package(package, dir / "most.zip").ok());
  const std::string most = testing::read_file(dir / "most.zip");
  // The total record count lies at offset 10 of the 22-byte end record, which is 12 bytes before
  // the end of the file.
  EXPECT_EQ(le(most, most.size() - 12, 2), 0xFFFEu);  // records in the end record

  package.push_back({"one too many", "", false});
  const Status written = write_package(package, dir / "too_many.zip");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().code, "zip_write");
}

TEST(WritePackage, CreatesMissingFoldersAndReplacesAnExistingFile) {
  TempDir dir;
  const Package first = {{"one.xml", "1", false}};
  // Reading back exactly the second package shows that the replaced file kept nothing of the first
  // write.
  const Package second = {{"two.xml", std::string(100000, 'x'), false}};
  const std::string out = dir / "new/nested/out.xlsx";
  ASSERT_TRUE(write_package(first, out).ok());
  ASSERT_TRUE(write_package(second, out).ok());
  const auto again = read_package_entries(out);
  ASSERT_TRUE(again.ok());
  expect_same_entries(*again, second);

  // An empty package still produces an archive the reader accepts, with zero entries.
  const Package empty;
  ASSERT_TRUE(write_package(empty, dir / "empty.zip").ok());
  EXPECT_EQ(testing::read_file(dir / "empty.zip").size(), 22u);  // the end record alone
  EXPECT_EQ(read_package_entries(dir / "empty.zip")->size(), 0u);
}

TEST(WritePackage, UnwritablePathIsAnIoError) {
  TempDir dir;
  // A regular file on the path makes folder creation fail, and a folder as the target makes
  // opening fail. Both are io_error of internal class.
  const std::string blocker = dir.write("file", "x");
  const Status under_file = write_package({{"a", "b", false}}, blocker + "/sub/out.zip");
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error().code, "io_error");
  EXPECT_EQ(under_file.error().cls, ErrorClass::Internal);

  const Status onto_folder = write_package({{"a", "b", false}}, dir.path());
  ASSERT_FALSE(onto_folder.ok());
  EXPECT_EQ(onto_folder.error().code, "io_error");
}

TEST(WritePackageToFd, WritesIntoADescriptorTheCallerOpened) {
  TempDir dir;
  const std::string out = dir / "created-new.docx";
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  const Package package = {{"[Content_Types].xml", "<Types/>", false}, {"word/", "", true}};
  ASSERT_TRUE(write_package_to_fd(package, fd).ok());
  // A zero-length write that returns 0 shows that write_package_to_fd left the descriptor open.
  EXPECT_EQ(::write(fd, "", 0), 0);  // still open: the caller closes it
  ::close(fd);
  const auto again = read_package_entries(out);
  ASSERT_TRUE(again.ok());
  expect_same_entries(*again, package);

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);
  // SIGPIPE is ignored during the write, so writing to a pipe with no reader returns an error
  // instead of ending the test process. The previous handler is restored afterwards.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  const Status broken = write_package_to_fd(package, pipe_fds[1]);  // no reader left
  ::signal(SIGPIPE, previous);
  ::close(pipe_fds[1]);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().code, "io_error");
}

}  // namespace
}  // namespace tovalen
