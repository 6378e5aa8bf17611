/*
 * Tests read_file_bytes and read_file_head against regular files, links, files at and past a
 * limit, files larger when read than reported, and non-regular paths, comparing the exact
 * rejection texts. rejection_of and bytes_of flatten an outcome into one string, so a failed
 * comparison shows what came back instead. head_of splits a head answer into its bytes and the
 * size decoded from its trailer. Sparse files stand in for sizes too large to write.
 */
#include "desktop/commands/file_bytes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "desktop/platform/preview_file.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

std::string rejection_of(const Outcome<platform::ByteBuffer>& got) {
  if (const auto* r = std::get_if<Rejection>(&got)) return r->message;
  // "(bytes)" marks an answer that was not a rejection.
  return "(bytes)";
}

std::string bytes_of(const Outcome<platform::ByteBuffer>& got) {
  if (const auto* b = std::get_if<platform::ByteBuffer>(&got)) return std::string(b->view());
  return "(rejected: " + std::get<Rejection>(got).message + ")";
}

TEST(ReadFileBytes, AnswersTheBytesOfRegularFiles) {
  tovalen::testing::TempDir dir;
  std::string binary(300000, '\0');
  // Multiplying by 7 cycles through all 256 byte values, zeros included, so the content must come
  // back byte for byte.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {{"empty.bin", ""}, {"small.txt", "第一行\n"}, {"large.bin", binary}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytes_of(read_file_bytes(dir.write(c.name, c.content))), c.content);
  }
  // Through a link, as the page may name one.
  ASSERT_EQ(::symlink((dir / "small.txt").c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(bytes_of(read_file_bytes(dir / "link")), "第一行\n");
}

TEST(ReadFileBytes, TheLimitItselfIsAnsweredOneByteMoreIsNot) {
  tovalen::testing::TempDir dir;
  // With a limit of 10, exactly 10 bytes are answered and 11 are refused. 11 bytes show as 0 MB
  // because the size is divided down to whole MiB.
  EXPECT_EQ(bytes_of(read_file_bytes(dir.write("at", "0123456789"), 10)), "0123456789");
  EXPECT_EQ(rejection_of(read_file_bytes(dir.write("over", "0123456789A"), 10)),
            "文件过大（0 MB），内置预览上限为 512 MB；请使用系统程序打开。");

  // The real limit, on a sparse file that is never read.
  const std::string huge = dir / "huge.bin";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // ftruncate makes the file one byte past the real limit without writing it, so only the size
  // check can refuse it.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(PREVIEW_LIMIT + 1)), 0);
  ::close(fd);
  EXPECT_EQ(PREVIEW_LIMIT, 536870912u);
  EXPECT_EQ(rejection_of(read_file_bytes(huge)), "文件过大（512 MB），内置预览上限为 512 MB；请使用系统程序打开。");
}

TEST(ReadFileBytes, AFileThatGrowsPastTheLimitWhileReadIsRefused) {
  // A process's status file reports a size of 0 and yields its text when read: exactly a file
  // that is larger when read than when its size was taken.
  EXPECT_EQ(rejection_of(read_file_bytes("/proc/self/status", 16)),
            "文件在读取期间增长并超过 512 MB 预览上限；请使用系统程序打开。");
  // With the real limit the same file is read, so the refusal above came only from the small
  // limit.
  EXPECT_NE(bytes_of(read_file_bytes("/proc/self/status")).find("Name:"), std::string::npos);
}

TEST(ReadFileBytes, OnlyRegularFilesAreRead) {
  tovalen::testing::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: an ordinary open would wait forever
  const std::string socket_path = dir / "sock";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  // Binding creates the socket file at that path.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);

  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {fifo, "读不到 " + fifo + "：不是普通文件"},
      {socket_path, "读不到 " + socket_path + "：不是普通文件"},
      {"/dev/zero", "读不到 /dev/zero：不是普通文件"},
      {"/dev/null", "读不到 /dev/null：不是普通文件"},
      {dir / "folder", "读不到 " + (dir / "folder") + "：不是普通文件"},
      {dir / "missing", "读不到 " + (dir / "missing") + "：No such file or directory (os error 2)"},
      {"", "读不到 ：No such file or directory (os error 2)"},
  };
  // The missing file and the empty path fail when their metadata is taken, and carry the system's
  // error text and number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rejection_of(read_file_bytes(c.path)), c.message);
  }
  ::close(sock);

  // A FIFO put where a regular file was when its size was taken: the open itself must not wait
  // for a writer, and the opened file is checked again.
  platform::ByteBuffer bytes;
  // Calls the platform reader directly, skipping the size check, so only the reader's own check
  // can refuse the FIFO.
  const std::optional<platform::PreviewFailure> failure = platform::read_regular_file(fifo, 100, bytes);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, platform::PreviewFailure::Step::NotRegular);
}

// The bytes of a head answer, and the size its trailer tells.
std::pair<std::string, std::uint64_t> head_of(const Outcome<platform::ByteBuffer>& got) {
  const std::string answer = bytes_of(got);
  // An answer too short to hold a trailer is returned as it is, with size 0.
  if (answer.size() < FILE_SIZE_TRAILER) return {answer, 0};
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < FILE_SIZE_TRAILER; ++i) {
    // Rebuilds the size least significant byte first, matching read_file_head.
    size |= std::uint64_t{static_cast<unsigned char>(answer[answer.size() - FILE_SIZE_TRAILER + i])} << (8 * i);
  }
  return {answer.substr(0, answer.size() - FILE_SIZE_TRAILER), size};
}

TEST(ReadFileHead, AnswersTheFirstBytesAndTheWholeSize) {
  tovalen::testing::TempDir dir;
  std::string text(300000, 'a');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string large = dir.write("large.txt", text);
  // 262145 is one byte past 256 KiB, 300000 is exactly the file, 400000 is longer than the file,
  // and 0 asks for no bytes but still gets the size.
  const struct {
    const char* name;
    std::string path;
    std::uint64_t head;
    std::string bytes;
    std::uint64_t size;
  } cases[] = {
      {"a longer file: its head", large, 262145, text.substr(0, 262145), 300000},
      {"exactly the head", large, 300000, text, 300000},
      {"a shorter file: whole", large, 400000, text, 300000},
      {"no byte asked for", large, 0, "", 300000},
      {"an empty file", dir.write("empty.txt", ""), 16, "", 0},
      // Reports a size of 0 and yields its text when read: the bytes read are its size.
      {"a file larger than it said", "/proc/self/status", 1 << 20, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [bytes, size] = head_of(read_file_head(c.path, c.head));
    // The status file's text varies, so only its start is checked, and that the trailer size
    // equals the bytes read.
    if (c.path == "/proc/self/status") {
      EXPECT_EQ(bytes.substr(0, 5), "Name:");
      EXPECT_EQ(size, bytes.size());
    } else {
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(size, c.size);
    }
  }
}

TEST(ReadFileHead, RefusesWhatAWholeReadRefuses) {
  tovalen::testing::TempDir dir;
  // A small head does not escape the limit check: the 11-byte file is refused under a limit of 10.
  EXPECT_EQ(rejection_of(read_file_head(dir.write("over", "0123456789A"), 4, 10)),
            "文件过大（0 MB），内置预览上限为 512 MB；请使用系统程序打开。");
  // At the limit, 4 bytes come back with the file's full size of 10.
  EXPECT_EQ(head_of(read_file_head(dir.write("at", "0123456789"), 4, 10)), std::make_pair(std::string("0123"), std::uint64_t{10}));
  EXPECT_EQ(rejection_of(read_file_head("/dev/zero", 4)), "读不到 /dev/zero：不是普通文件");
  EXPECT_EQ(rejection_of(read_file_head(dir / "missing", 4)),
            "读不到 " + (dir / "missing") + "：No such file or directory (os error 2)");
}

TEST(ReadFileBytes, AnUnreadableFileNamesTheSystemError) {
  // Root bypasses file permissions, so the mode-0 file would be read and the rejection never seen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  tovalen::testing::TempDir dir;
  const std::string locked = dir.write("locked.txt", "secret");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(rejection_of(read_file_bytes(locked)), "读不到 " + locked + "：Permission denied (os error 13)");
}

}  // namespace
}  // namespace tovalen::desktop
