#include "platform/stoppable_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sealed_bytes.h"
#include "testing/temp_dir.h"

namespace tovalen::platform {
namespace {

using namespace std::chrono_literals;

// A pipe nobody writes to yet: a read of it waits as a read of a share that stopped answering.
struct StalledPipe {
  int read_end = -1;
  int write_end = -1;
  StalledPipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read_end = ends[0];
    write_end = ends[1];
  }
  StalledPipe(const StalledPipe&) = delete;
  StalledPipe& operator=(const StalledPipe&) = delete;
  ~StalledPipe() {
    answer();
    if (read_end >= 0) ::close(read_end);
  }
  // The stall ends: the read is answered with one byte, then the end.
  void answer() {
    if (write_end < 0) return;
    EXPECT_EQ(::write(write_end, "x", 1), 1);
    ::close(write_end);
    write_end = -1;
  }
};

// read_to_end of the pipe on a thread of its own, under a scope of `stop`.
std::future<std::optional<IoError>> read_under(const StopSignal& stop, const StalledPipe& pipe,
                                               std::atomic<bool>* holding = nullptr) {
  return std::async(std::launch::async, [&stop, fd = pipe.read_end, holding] {
    const ReadStopScope scope(stop, holding);
    std::string out;
    return read_to_end(fd, out, ReadFrom::CurrentOffset);
  });
}

// How many threads of this process are blocked in read(2) now, asking for the 64 KiB that
// read_to_end asks for first (the sanitizer's own threads read too).
std::size_t threads_in_read() {
  std::size_t found = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream syscall(task.path() / "syscall");
    std::string number, fd, buffer, size;
    if (syscall >> number >> fd >> buffer >> size && number == "0" && size == "0x10000") ++found;
  }
  return found;
}

bool left_reads_become(std::size_t count) {
  for (int i = 0; i < 1000 && left_reads() != count; ++i) std::this_thread::sleep_for(10ms);
  return left_reads() == count;
}

TEST(StoppableRead, AStalledReadEndsAtOnceWhenStoppedAndIsLeftUntilTheSystemAnswersIt) {
  StopSignal stop;
  StalledPipe pipe;
  std::future<std::optional<IoError>> read = read_under(stop, pipe);
  EXPECT_EQ(read.wait_for(200ms), std::future_status::timeout) << "the read did not wait for the pipe";

  stop.raise();
  ASSERT_EQ(read.wait_for(30s), std::future_status::ready);
  const std::optional<IoError> error = read.get();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is_cancelled());
  EXPECT_EQ(left_reads(), 1u);

  // Once the system answers, the read left behind lets go of its chunk, its descriptor and its
  // thread.
  pipe.answer();
  EXPECT_TRUE(left_reads_become(0));
}

TEST(StoppableRead, NoReadStartsOnceStopped) {
  StopSignal stop;
  stop.raise();
  StalledPipe pipe;
  pipe.answer();
  std::future<std::optional<IoError>> read = read_under(stop, pipe);
  const std::optional<IoError> error = read.get();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is_cancelled());
  // The pipe's byte is still there: nothing read it.
  char byte = 0;
  EXPECT_EQ(::read(pipe.read_end, &byte, 1), 1);
}

// A share that never answers costs at most kMostLeftReads threads and chunks: past them, a
// stopped read waits for the read under way, as before reads could be left.
TEST(StoppableRead, PastTheMostLeftReadsAStoppedReadWaitsForItsRead) {
  ASSERT_EQ(left_reads(), 0u);
  // Ended in this order whatever happens: the pipes answered, the reads joined, the stops.
  std::vector<std::unique_ptr<StopSignal>> stops;
  std::atomic<bool> holding{false};
  std::vector<std::future<std::optional<IoError>>> reads;
  std::vector<StalledPipe> pipes(kMostLeftReads + 1);
  for (StalledPipe& pipe : pipes) {
    stops.push_back(std::make_unique<StopSignal>());
    reads.push_back(read_under(*stops.back(), pipe, &holding));
  }
  for (int i = 0; i < 3000 && threads_in_read() < pipes.size(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(threads_in_read(), pipes.size());
  for (std::size_t k = 0; k < kMostLeftReads; ++k) {
    stops[k]->raise();
    ASSERT_EQ(reads[k].wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(reads[k].get()->is_cancelled());
  }
  EXPECT_EQ(left_reads(), kMostLeftReads);

  std::future<std::optional<IoError>>& last = reads.back();
  stops.back()->raise();
  EXPECT_EQ(last.wait_for(300ms), std::future_status::timeout) << "a read was left past the most";
  EXPECT_TRUE(holding);
  pipes.back().answer();
  ASSERT_EQ(last.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(last.get()->is_cancelled());
  EXPECT_FALSE(holding);

  for (StalledPipe& pipe : pipes) pipe.answer();
  EXPECT_TRUE(left_reads_become(0));
}

// Under a scope that is never raised, files are read whole and exactly, a chunk at a time
// through the helper: larger and smaller than a chunk, ending on and off a chunk's edge.
TEST(StoppableRead, FilesReadInChunksAreReadExactly) {
  const testing::TempDir dir;
  StopSignal stop;
  const ReadStopScope scope(stop);
  for (const std::size_t size : {std::size_t{0}, std::size_t{13}, kReadChunk, 3 * kReadChunk + 7}) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 131 + k / kReadChunk);
    const std::string path = dir.write("f" + std::to_string(size), bytes);

    std::string whole;
    FileIdentity file{};
    EXPECT_FALSE(read_whole_file(path, whole, file));
    EXPECT_TRUE(whole == bytes) << size;
    SealedBytes sealed;
    EXPECT_FALSE(read_sealed_file(path, SIZE_MAX - 1, file, sealed));
    EXPECT_TRUE(sealed.bytes() == bytes) << size;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string from_start;
    EXPECT_FALSE(read_to_end(fd, from_start, ReadFrom::Start));
    EXPECT_TRUE(from_start == bytes) << size;
    ::close(fd);
  }
  EXPECT_EQ(left_reads(), 0u);
}

}  // namespace
}  // namespace tovalen::platform
