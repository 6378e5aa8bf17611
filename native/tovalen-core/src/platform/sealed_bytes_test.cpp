/*
 * Checks that read_sealed_file and seal_bytes both leave a memory file holding exactly the given
 * bytes and sealed against change, and that read_sealed_file refuses a file over its bound, a
 * directory and a missing path. Each case writes a file into a temporary directory, reads it
 * sealed, compares its identity with the path's, then seals the same bytes from memory, and
 * expect_sealed checks both results the same way.
 */
#include "platform/sealed_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen::platform {
namespace {

using testing::TempDir;

// Whatever way the bytes came, the memory file holds them exactly and can no longer change.
void expect_sealed(const SealedBytes& sealed, const std::string& bytes) {
  EXPECT_EQ(sealed.bytes(), bytes);
  ASSERT_GE(sealed.fd(), 0);
  EXPECT_TRUE(is_sealed_memory_file(sealed.fd()));
  // The write seal makes a one-byte write at offset 0 fail with EPERM.
  EXPECT_EQ(::pwrite(sealed.fd(), "x", 1, 0), -1);
  EXPECT_EQ(errno, EPERM);
  // Growing the file by one byte must fail too.
  EXPECT_NE(::ftruncate(sealed.fd(), static_cast<off_t>(bytes.size() + 1)), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(sealed.fd(), &st), 0);
  // The size equals the content, so nothing lies past the bytes.
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), bytes.size());
}

TEST(SealedBytes, HoldsAFileOrBytesUpToTheBoundAndRefusesMore) {
  // Each case gives a file size, a bound and whether the read is taken: 11 bytes at bound 10 fails
  // on the file's size, while 0 at bound 0 copies nothing and is taken.
  struct Case {
    std::size_t bytes;
    std::size_t bound;
    bool taken;
  } cases[] = {
      {0, 0, true}, {0, 10, true}, {10, 10, true}, {11, 10, false}, {3 << 20, 3 << 20, true}, {(3 << 20) + 1, 3 << 20, false},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, bound " + std::to_string(c.bound));
    std::string bytes(c.bytes, 'b');
    // Every 4093rd byte gets a distinct value, so bytes copied out of place would not compare
    // equal.
    for (std::size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>(i % 251);
    const std::string path = dir.write("in.pdf", bytes);

    SealedBytes read;
    FileIdentity identity{};
    const auto error = read_sealed_file(path, c.bound, identity, read);
    if (!c.taken) {
      ASSERT_TRUE(error);
      EXPECT_TRUE(error->is_too_large());
      // A refused read leaves `read` empty, its descriptor -1.
      EXPECT_EQ(read.fd(), -1);
      continue;
    }
    ASSERT_FALSE(error) << error->message();
    EXPECT_EQ(identity, platform::identity(path));
    expect_sealed(read, bytes);

    SealedBytes copied;
    ASSERT_FALSE(seal_bytes(bytes, copied));
    expect_sealed(copied, bytes);
  }
}

TEST(SealedBytes, RefusesWhatIsNoRegularFile) {
  const TempDir dir;
  SealedBytes read;
  FileIdentity identity{};
  const auto folder = read_sealed_file(dir.path(), 100, identity, read);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_not_a_file());
  const auto missing = read_sealed_file(dir / "missing.pdf", 100, identity, read);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->is_not_found());
  // Standard input is no memory file, so it cannot carry the seals.
  EXPECT_FALSE(is_sealed_memory_file(STDIN_FILENO));
}

}  // namespace
}  // namespace tovalen::platform
