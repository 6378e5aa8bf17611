#include "platform/heap_tuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TOVALEN_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVALEN_SANITIZED_ALLOCATOR 1
#endif

namespace tovalen::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::uintptr_t kLargePage = 2 * kMiB;
// Heap the process reserves at once (address space only: pages are touched when used).
constexpr std::size_t kHeapReserve = 64 * kMiB;

}  // namespace

void tune_heap_for_one_run() {
#ifndef TOVALEN_SANITIZED_ALLOCATOR
  // Blocks up to 32 MiB (the allocator's ceiling) come from the heap, where freed space is
  // reused, rather than from their own mappings that are returned on free.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(32 * kMiB));
  // Freed memory at the top of the heap stays mapped.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(512 * kMiB));
  // The next growth of the heap reserves this much at once.
  mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve));

  // Grow the heap now (the block below comes from it and makes it grow by the reserve when
  // needed), then ask for large pages on the aligned stretch from that block to the heap's end.
  void* probe = std::malloc(256 * 1024);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
  const auto begin = (reinterpret_cast<std::uintptr_t>(probe) + kLargePage - 1) & ~(kLargePage - 1);
  std::free(probe);
  if (probe != nullptr && end > begin) {
    // Only advice: where large pages are unavailable the heap simply keeps small ones.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#endif
}

}  // namespace tovalen::platform
