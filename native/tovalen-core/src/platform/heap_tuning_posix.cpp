#include "platform/heap_tuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
#ifndef TOVALEN_SANITIZED_ALLOCATOR
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::uintptr_t kLargePage = 2 * kMiB;
// How far the heap grows at a time once past its reservation, and the reservation where a
// larger one is refused or would be charged to the whole machine.
constexpr std::size_t kHeapStep = 64 * kMiB;

// Under strict accounting (overcommit mode 2) reserved address space is charged as if it
// were used, against what every process of the machine may commit.
bool kernel_charges_reservations() {
  std::FILE* f = std::fopen("/proc/sys/vm/overcommit_memory", "re");
  if (f == nullptr) return false;
  const int mode = std::fgetc(f);
  std::fclose(f);
  return mode == '2';
}

// Half the machine's memory: no single run gets far past that without swapping, where page
// faults are the least of its costs.
std::size_t heap_reservation() {
  if (kernel_charges_reservations()) return kHeapStep;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return kHeapStep;
  const std::uint64_t half = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(half, kHeapStep, SIZE_MAX / 4));
}

}  // namespace
#endif

void tune_heap_for_one_run() {
#ifndef TOVALEN_SANITIZED_ALLOCATOR
  // Every block, however large, comes from the heap, where large pages are asked for and freed
  // space is reused, rather than from a mapping of its own that is faulted in a small page at
  // a time and handed back on free.
  mallopt(M_MMAP_MAX, 0);
  // Freed memory at the top of the heap stays mapped (and the reservation below stays whole).
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));

  // Reserve the heap at once (address space only: a page is touched when it is used) by
  // allocating one block as large as the reservation and freeing it, and ask for large pages
  // on all of it, so that the heap of a large run is faulted in 2 MiB at a time whatever its
  // size. A reservation the kernel refuses (a limit on the process's data) is tried smaller.
  for (std::size_t reserve = heap_reservation(); reserve >= kHeapStep; reserve /= 2) {
    void* block = std::malloc(reserve);
    if (block == nullptr) continue;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + reserve) & ~(kLargePage - 1);
    std::free(block);
    // Only advice: where large pages are unavailable the heap simply keeps small ones.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    break;
  }
#endif
}

}  // namespace tovalen::platform
