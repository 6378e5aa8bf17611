// Reads that the thread waiting for them can give up. A file on a network share that stops
// answering holds read(2) for minutes, and nothing can interrupt a thread blocked there. While a
// ReadStopScope lives on a thread, the file reads of that thread (read_whole_file, read_to_end,
// read_sealed_file) are made by a helper thread, at most kReadChunk bytes at a time into a
// buffer of its own, and copied out; once the scope's stop is raised, the waiting read ends at
// once with ECANCELED, and the caller lets go of everything it had read. The read under way is
// left to the helper, which holds its own descriptor and its one chunk until the system answers
// it, then frees both and ends.
//
// At most kMostLeftReads reads are left at once, so that a share that never answers costs at
// most that many threads, descriptors and chunks: past them, a stopped read waits for the read
// under way to come back before it ends, holding what it holds, as every read did before reads
// could be left, and says so through the scope's `holding` flag meanwhile.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/files.h"
#include "platform/pipe_io.h"

namespace tovalen::platform {

inline constexpr std::size_t kReadChunk = std::size_t{1} << 20;
inline constexpr std::size_t kMostLeftReads = 8;

// While a scope lives, the reads of the thread that made it end as soon as `stop` is raised, and
// none starts once it has been. `holding`, when given, is true while a stopped read waits for
// its read all the same (past kMostLeftReads). Scopes nest; the innermost one counts.
class ReadStopScope {
 public:
  explicit ReadStopScope(const StopSignal& stop, std::atomic<bool>* holding = nullptr);
  ~ReadStopScope();
  ReadStopScope(const ReadStopScope&) = delete;
  ReadStopScope& operator=(const ReadStopScope&) = delete;

 private:
  const StopSignal* outer_;
  std::atomic<bool>* outer_holding_;
};

// How many left reads are still waiting for the system.
std::size_t left_reads();

// The reads of one open descriptor: straight read(2) or pread(2) without a ReadStopScope, through
// a helper thread (started at the first read) with one.
class DescriptorReader {
 public:
  explicit DescriptorReader(int fd);
  ~DescriptorReader();
  DescriptorReader(const DescriptorReader&) = delete;
  DescriptorReader& operator=(const DescriptorReader&) = delete;

  // Whether the reads go through the helper (the caller's buffer then needs no more than
  // kReadChunk bytes per read).
  bool stoppable() const { return stop_ != nullptr; }

  // As read(2), or pread(2) at `offset` for ReadFrom::Start, interrupted reads retried: the bytes
  // read (at most kReadChunk when stoppable), 0 at the end, -1 with errno set; ECANCELED once the
  // scope's stop is raised.
  ssize_t read(char* into, std::size_t size, ReadFrom from, off_t offset);

  struct Helper;

 private:
  int fd_;
  const StopSignal* stop_;
  std::atomic<bool>* holding_;
  std::shared_ptr<Helper> helper_;
};

}  // namespace tovalen::platform
