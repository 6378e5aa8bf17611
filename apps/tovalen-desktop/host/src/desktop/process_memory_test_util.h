// Test support: how often a text occurs in the readable memory of this very process (its heap,
// freed blocks included, stacks, libraries' data), read through /proc/self/mem. The text is
// handed over masked, each byte XORed with kSecretMask, so that the search itself never puts a
// plain copy of it into memory.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen::desktop::testing {

inline constexpr unsigned char kSecretMask = 0x5A;

// A random text of `length` letters and digits after "sk-", masked.
inline std::string random_masked_key(std::size_t length) {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string masked;
  for (char c : std::string_view("sk-")) masked += static_cast<char>(c ^ kSecretMask);
  for (std::size_t i = 0; i < length; ++i) {
    masked += static_cast<char>(kAlphabet[random() % kAlphabet.size()] ^ kSecretMask);
  }
  return masked;
}

// Only the pages the process has in memory are read (found through /proc/self/pagemap): a
// mapping reserved but never touched holds nothing.
inline std::size_t count_in_own_memory(std::string_view masked) {
  constexpr std::size_t kChunk = 1u << 20;
  // Mappings this large are the address sanitizer's shadow, which holds no data of ours.
  constexpr std::uint64_t kLargest = 16ull << 30;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t carry_max = masked.size() - 1;
  void* scratch_map = ::mmap(nullptr, kChunk + carry_max, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (scratch_map == MAP_FAILED) return SIZE_MAX;
  auto* scratch = static_cast<unsigned char*>(scratch_map);
  const auto scratch_start = reinterpret_cast<std::uintptr_t>(scratch);
  const auto scratch_end = scratch_start + kChunk + carry_max;
  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  std::ifstream maps("/proc/self/maps");
  const unsigned char first = static_cast<unsigned char>(masked[0]) ^ kSecretMask;
  std::size_t found = 0;
  // Counts the matches that lie wholly in the `size` bytes at the scratch buffer's start, then
  // keeps its last bytes in front for a match that runs on into the next piece.
  std::size_t carry = 0;
  const auto scan = [&](std::size_t size) {
    for (std::size_t i = 0; i + masked.size() <= size; ++i) {
      const void* next = std::memchr(scratch + i, first, size - masked.size() + 1 - i);
      if (next == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - scratch);
      std::size_t j = 1;
      while (j < masked.size() && (scratch[i + j] ^ kSecretMask) == static_cast<unsigned char>(masked[j])) ++j;
      if (j == masked.size()) ++found;
    }
    carry = std::min(carry_max, size);
    std::memmove(scratch, scratch + size - carry, carry);
  };
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, name;
    fields >> range >> perms >> offset >> device >> inode >> name;
    const std::uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (perms[0] != 'r' || name == "[vvar]" || name == "[vsyscall]" || end - start > kLargest) continue;
    if (start < scratch_end && scratch_start < end) continue;
    carry = 0;
    // The pagemap's entries for up to a chunk's worth of pages at a time, then each run of
    // pages in memory read in one piece.
    const std::uint64_t batch_pages = kChunk / page;
    std::vector<std::uint64_t> entries(batch_pages);
    for (std::uint64_t batch = start; batch < end; batch += batch_pages * page) {
      const std::uint64_t pages = std::min(batch_pages, (end - batch) / page);
      const auto bytes = static_cast<std::size_t>(pages * sizeof(std::uint64_t));
      if (::pread(pagemap, entries.data(), bytes, static_cast<off_t>(batch / page * sizeof(std::uint64_t))) !=
          static_cast<ssize_t>(bytes)) {
        carry = 0;
        continue;
      }
      for (std::uint64_t i = 0; i < pages;) {
        if ((entries[i] >> 62) == 0) {  // neither in memory nor swapped out
          carry = 0;  // a gap: no match runs across it
          ++i;
          continue;
        }
        std::uint64_t run = 1;
        while (i + run < pages && (entries[i + run] >> 62) != 0) ++run;
        const auto size = static_cast<std::size_t>(run * page);
        if (::pread(mem, scratch + carry, size, static_cast<off_t>(batch + i * page)) == static_cast<ssize_t>(size)) {
          scan(carry + size);
        } else {
          carry = 0;
        }
        i += run;
      }
    }
  }
  if (mem >= 0) ::close(mem);
  if (pagemap >= 0) ::close(pagemap);
  std::memset(scratch, 0, kChunk + carry_max);
  ::munmap(scratch_map, kChunk + carry_max);
  return found;
}

}  // namespace tovalen::desktop::testing
