#include "platform/stoppable_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tovalen::platform {
namespace {

thread_local const StopSignal* t_read_stop = nullptr;
thread_local std::atomic<bool>* t_holding = nullptr;
std::atomic<std::size_t> g_left_reads{0};

ssize_t plain_read(int fd, char* into, std::size_t size, ReadFrom from, off_t offset) {
  for (;;) {
    const ssize_t n = from == ReadFrom::Start ? ::pread(fd, into, size, offset) : ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool raised(const StopSignal& stop) {
  pollfd watched{stop.fd(), POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

// Takes a place among the left reads, unless they are all taken.
bool take_left_place() {
  std::size_t now = g_left_reads.load();
  while (now < kMostLeftReads) {
    if (g_left_reads.compare_exchange_weak(now, now + 1)) return true;
  }
  return false;
}

ssize_t cancelled() {
  errno = ECANCELED;
  return -1;
}

}  // namespace

// What the reader and its helper thread share. The helper holds its own duplicate of the
// descriptor, so that the caller may close its own once it has left.
struct DescriptorReader::Helper {
  std::mutex mutex;
  std::condition_variable asked;
  int fd = -1;
  int answered_fd = -1;  // an eventfd the helper raises when an answer is ready
  // The read asked for, until the helper takes it.
  bool pending = false;
  std::size_t size = 0;
  ReadFrom from = ReadFrom::CurrentOffset;
  off_t offset = 0;
  // The answer.
  ssize_t got = 0;
  int error = 0;
  std::vector<char> chunk;
  bool closing = false;  // nothing more will be asked
  bool left = false;     // the caller went away with a read under way

  ~Helper() {
    if (fd >= 0) ::close(fd);
    if (answered_fd >= 0) ::close(answered_fd);
  }

  void serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      asked.wait(lock, [&] { return pending || closing; });
      if (closing) break;  // ended, or left before the read asked for was begun
      pending = false;
      chunk.resize(size);
      lock.unlock();
      const ssize_t n = plain_read(fd, chunk.data(), chunk.size(), from, offset);
      const int failure = errno;
      lock.lock();
      got = n;
      error = failure;
      const std::uint64_t one = 1;
      while (::write(answered_fd, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }
    if (left) g_left_reads.fetch_sub(1);
    // The chunk goes with the last holder of the shared state, the helper's when it was left.
  }
};

ReadStopScope::ReadStopScope(const StopSignal& stop, std::atomic<bool>* holding)
    : outer_(t_read_stop), outer_holding_(t_holding) {
  t_read_stop = &stop;
  t_holding = holding;
}

ReadStopScope::~ReadStopScope() {
  t_read_stop = outer_;
  t_holding = outer_holding_;
}

std::size_t left_reads() { return g_left_reads.load(); }

DescriptorReader::DescriptorReader(int fd)
    : fd_(fd), stop_(t_read_stop != nullptr && t_read_stop->valid() ? t_read_stop : nullptr), holding_(t_holding) {}

DescriptorReader::~DescriptorReader() {
  if (!helper_) return;
  {
    std::lock_guard lock(helper_->mutex);
    helper_->closing = true;
  }
  helper_->asked.notify_one();
}

ssize_t DescriptorReader::read(char* into, std::size_t size, ReadFrom from, off_t offset) {
  if (stop_ == nullptr) return plain_read(fd_, into, size, from, offset);
  if (raised(*stop_)) return cancelled();
  if (!helper_) {
    auto helper = std::make_shared<Helper>();
    helper->fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    helper->answered_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (helper->fd < 0 || helper->answered_fd < 0) return -1;
    try {
      std::thread([helper] { helper->serve(); }).detach();
    } catch (const std::system_error&) {
      errno = EAGAIN;
      return -1;
    }
    helper_ = std::move(helper);
  }
  Helper& helper = *helper_;
  {
    std::lock_guard lock(helper.mutex);
    helper.pending = true;
    helper.size = std::min(size, kReadChunk);
    helper.from = from;
    helper.offset = offset;
  }
  helper.asked.notify_one();

  pollfd watched[2] = {{helper.answered_fd, POLLIN, 0}, {stop_->fd(), POLLIN, 0}};
  for (nfds_t count = 2;;) {
    if (::poll(watched, count, -1) < 0) continue;  // interrupted
    if (watched[0].revents != 0) break;
    // Stopped with the read under way: leave it to the helper, or wait for it when too many
    // reads are left already.
    if (take_left_place()) {
      {
        std::lock_guard lock(helper.mutex);
        helper.left = true;
        helper.closing = true;
      }
      helper.asked.notify_one();
      helper_.reset();
      return cancelled();
    }
    if (holding_ != nullptr) holding_->store(true);
    count = 1;
  }
  if (holding_ != nullptr) holding_->store(false);
  std::uint64_t count = 0;
  while (::read(helper.answered_fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(helper.mutex);
  if (raised(*stop_)) return cancelled();
  if (helper.got < 0) {
    errno = helper.error;
    return -1;
  }
  std::memcpy(into, helper.chunk.data(), static_cast<std::size_t>(helper.got));
  return helper.got;
}

}  // namespace tovalen::platform
