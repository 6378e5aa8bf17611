#include "platform/files.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen::platform {
namespace {

using testing::TempDir;

// A bounded read takes input up to its bound exactly and refuses one byte more, from a pipe
// (read as it comes) and from a file (whose size is known before reading).
TEST(BoundedRead, TakesUpToTheBoundAndRefusesMore) {
  struct Case {
    std::size_t bytes;
    std::size_t bound;
    bool taken;
  } cases[] = {
      {0, 0, true}, {0, 10, true}, {10, 10, true}, {11, 10, false}, {1, 0, false}, {4096, 4095, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, bound " + std::to_string(c.bound));
    const std::string bytes(c.bytes, 'b');

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    std::string piped = "left over";
    const auto from_pipe = read_to_end(ends[0], piped, ReadFrom::CurrentOffset, c.bound);
    ::close(ends[0]);

    TempDir dir;
    std::string stored = "left over";
    FileIdentity file{};
    const auto from_file = read_whole_file(dir.write("f", bytes), stored, c.bound, file);

    for (const auto& [failure, out] : {std::pair{from_pipe, piped}, std::pair{from_file, stored}}) {
      if (c.taken) {
        EXPECT_FALSE(failure) << failure->message();
        EXPECT_EQ(out, bytes);
      } else {
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->is_too_large());
        EXPECT_EQ(out, "");
      }
    }
  }
}

// A socket cannot be opened at all (ENXIO); it is no regular file like a folder or a FIFO.
TEST(OpenRegularFile, ASocketIsNotAFile) {
  TempDir dir;
  const std::string path = dir / "s.docx";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::string out;
  const auto failure = read_whole_file(path, out);
  ::close(listening);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->is_not_a_file()) << failure->message();
}

}  // namespace
}  // namespace tovalen::platform
