/*
 * Tests the memory buffer through what a receiving process sees: the bytes, size and seals of the
 * handed-over descriptor, plus empty, pseudo-file and failing-read cases.
 */
#include "desktop/platform/byte_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace tovalen::desktop::platform {
namespace {

// What another process sees of a handed-over file: its size, its seals and its bytes.
struct Received {
  std::string bytes;
  int seals = 0;
};

Received receive(int fd) {
  Received got;
  got.seals = ::fcntl(fd, F_GET_SEALS);
  // The size comes from seeking to the end, so an empty file gives an empty string.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  got.bytes.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(::pread(fd, got.bytes.data(), got.bytes.size(), 0), size);
  ::close(fd);
  return got;
}

constexpr int kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

TEST(ByteBuffer, TextAndFileBytesEndInOneSealedMemoryFile) {
  tovalen::testing::TempDir dir;
  std::string large(3 << 20, 'x');
  // A NUL byte in the middle shows that the buffer copies raw bytes, not C strings.
  large[12345] = '\0';
  const std::string path = dir.write("part.bin", large);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  ByteBuffer buffer;
  ASSERT_TRUE(buffer.append("前缀:"));
  EXPECT_FALSE(buffer.append_file(fd, 1 << 20));  // at most what is asked for...
  // The first call left the descriptor 1 MiB in, so this one copies the remaining 2 MiB and stops
  // at end of file.
  EXPECT_FALSE(buffer.append_file(fd, std::uint64_t{1} << 40));  // ...or the rest of the file
  ::close(fd);
  ASSERT_TRUE(buffer.append(":后缀"));
  EXPECT_EQ(buffer.view(), "") << "nothing is readable before the buffer is sealed";
  ASSERT_TRUE(buffer.seal());
  const std::string expected = "前缀:" + large + ":后缀";
  EXPECT_EQ(buffer.size(), expected.size());
  EXPECT_EQ(buffer.view(), expected);
  EXPECT_FALSE(buffer.append("more")) << "a sealed buffer takes nothing more";

  ByteBuffer sealed;
  ASSERT_TRUE(sealed.append(expected));
  ASSERT_TRUE(sealed.seal());
  // release_file needs the sealed state; afterwards the buffer holds nothing, and a second call
  // answers -1.
  const Received got = receive(sealed.release_file());
  EXPECT_EQ(got.bytes, expected);
  EXPECT_EQ(got.seals & kAllSeals, kAllSeals);
  EXPECT_EQ(sealed.size(), 0u);
  EXPECT_EQ(sealed.release_file(), -1);
}

TEST(ByteBuffer, AnEmptyBufferIsAnEmptySealedFile) {
  ByteBuffer buffer;
  EXPECT_EQ(buffer.release_file(), -1) << "not sealed yet";
  // Sealing alone creates the memory file, so even an empty buffer yields a descriptor with all
  // seals.
  ASSERT_TRUE(buffer.seal());
  EXPECT_EQ(buffer.view(), "");
  const Received got = receive(buffer.release_file());
  EXPECT_EQ(got.bytes, "");
  EXPECT_EQ(got.seals & kAllSeals, kAllSeals);
}

// Pseudo files report no size and cannot always be copied by the kernel alone.
TEST(ByteBuffer, APseudoFileIsReadToItsEnd) {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ByteBuffer buffer;
  // The limit is far above the file's length, so reading stops at its end, whether through the
  // kernel copy or the memory fallback.
  EXPECT_FALSE(buffer.append_file(fd, 1 << 20));
  ::close(fd);
  ASSERT_TRUE(buffer.seal());
  EXPECT_EQ(buffer.view().substr(0, 5), "Name:");
}

TEST(ByteBuffer, AReadErrorEmptiesTheBuffer) {
  tovalen::testing::TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.append("kept until the failure"));
  // A folder cannot be read, so the copy fails with EISDIR and release discards the text appended
  // before.
  const std::optional<int> error = buffer.append_file(fd, 100);
  ::close(fd);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, EISDIR);
  EXPECT_EQ(buffer.size(), 0u);
}

}  // namespace
}  // namespace tovalen::desktop::platform
