/*
 * Detects a password-protected Office file by reading just enough of an OLE compound file: the
 * header, the allocation table and the chain of directory sectors. read_header checks the
 * signature and sector size and gathers the allocation table's sector numbers. next_sector then
 * uses those to follow the directory chain, so read_header must succeed before any_directory_entry
 * is called. Every read is bounds-checked and every chain walk is capped by the file's sector
 * count, so damaged or cyclic input yields false rather than an error.
 */
#include "package/encrypted_office.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovalen {
namespace {

constexpr std::string_view kCompoundSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Values above kLastRegularSector are chain markers rather than sector numbers, and any of them
// stops a walk.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kHeaderFatSlots = 109;
constexpr std::size_t kDirectoryEntryBytes = 128;
constexpr std::uint8_t kStreamObject = 2;

// Reads are little-endian, and callers keep the four (or two) bytes read within the view.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A compound file read as far as its directory needs.
class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {}

  bool read_header() {
    if (bytes_.size() < kHeaderBytes || !bytes_.starts_with(kCompoundSignature)) return false;
    const std::uint16_t shift = u16_at(bytes_, 0x1E);
    // The sector size is two to the power shift: 512 or 4096 bytes, nothing else.
    if (shift != 9 && shift != 12) return false;
    sector_bytes_ = std::size_t{1} << shift;
    // The allocation table's sectors: the first 109 listed in the header, the rest in a chain
    // of sectors that list them.
    const std::uint32_t fat_sectors = u32_at(bytes_, 0x2C);
    // Header slots are taken only up to the allocation-table sector count declared at 0x2C.
    for (std::size_t i = 0; i < kHeaderFatSlots && fat_.size() < fat_sectors; ++i) {
      fat_.push_back(u32_at(bytes_, 0x4C + 4 * i));
    }
    std::uint32_t list = u32_at(bytes_, 0x44);
    // A chain longer than the file has sectors must loop, so hops beyond the sector count are
    // refused.
    for (std::size_t hops = 0; fat_.size() < fat_sectors && list <= kLastRegularSector; ++hops) {
      const std::string_view sector = sector_at(list);
      if (sector.empty() || hops > sector_count()) return false;
      // The last four bytes of each list sector hold the number of the next list sector, so this
      // loop stops before them. With 512-byte sectors, that leaves 127 entries per list sector.
      for (std::size_t at = 0; at + 4 < sector.size() && fat_.size() < fat_sectors; at += 4) {
        fat_.push_back(u32_at(sector, at));
      }
      list = u32_at(sector, sector.size() - 4);
    }
    // This header field names the first sector of the directory chain.
    first_directory_ = u32_at(bytes_, 0x30);
    return true;
  }

  // Calls `visit` with each directory entry until it returns true; true when one did.
  template <class Visit>
  bool any_directory_entry(Visit visit) const {
    std::uint32_t sector = first_directory_;
    // The same hop cap as in read_header makes a cyclic directory chain end with false.
    for (std::size_t hops = 0; sector <= kLastRegularSector && hops <= sector_count(); ++hops) {
      const std::string_view entries = sector_at(sector);
      if (entries.empty()) return false;
      // With 512-byte sectors, each directory sector holds four entries of 128 bytes.
      for (std::size_t at = 0; at + kDirectoryEntryBytes <= entries.size(); at += kDirectoryEntryBytes) {
        if (visit(entries.substr(at, kDirectoryEntryBytes))) return true;
      }
      const auto next = next_sector(sector);
      if (!next) return false;
      sector = *next;
    }
    return false;
  }

 private:
  std::size_t sector_count() const { return bytes_.size() / sector_bytes_; }

  // Sector n starts after the header's sector; empty when the file ends before it does.
  std::string_view sector_at(std::uint32_t n) const {
    // The plus one skips the header, which fills the first sector-sized slot, so with 512-byte
    // sectors sector 0 begins at byte 512. The 64-bit arithmetic keeps large sector numbers from
    // overflowing.
    const std::uint64_t begin = (std::uint64_t{n} + 1) * sector_bytes_;
    if (begin + sector_bytes_ > bytes_.size()) return {};
    return bytes_.substr(static_cast<std::size_t>(begin), sector_bytes_);
  }

  std::optional<std::uint32_t> next_sector(std::uint32_t n) const {
    const std::size_t per_sector = sector_bytes_ / 4;
    // Each allocation-table sector holds sector_bytes_/4 entries. With 512-byte sectors, sector
    // 300 is entry 44 of table sector 2.
    const std::size_t slot = n / per_sector;
    if (slot >= fat_.size()) return std::nullopt;
    const std::string_view table = sector_at(fat_[slot]);
    if (table.empty()) return std::nullopt;
    return u32_at(table, (n % per_sector) * 4);  // kEndOfChain, or any other mark, ends the chain
  }

  std::string_view bytes_;
  std::size_t sector_bytes_ = 512;
  std::vector<std::uint32_t> fat_;
  std::uint32_t first_directory_ = kEndOfChain;
};

// The directory entry's name, UTF-16LE with its terminator counted, equals `name` (ASCII).
bool entry_named(std::string_view entry, std::string_view name) {
  // The length at 0x40 counts bytes with the terminator included: a 16-character name gives 34.
  const std::uint16_t length = u16_at(entry, 0x40);
  if (length != 2 * (name.size() + 1)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only ASCII names can match, because each character must be the low byte followed by a zero
    // high byte.
    if (entry[2 * i] != name[i] || entry[2 * i + 1] != '\0') return false;
  }
  return true;
}

}  // namespace

bool is_encrypted_office_file(std::string_view bytes) {
  CompoundFile file(bytes);
  if (!file.read_header()) return false;
  return file.any_directory_entry([](std::string_view entry) {
    // The type byte at 0x42 must mark a stream, so a storage with the same name does not count.
    return static_cast<std::uint8_t>(entry[0x42]) == kStreamObject && entry_named(entry, "EncryptedPackage");
  });
}

}  // namespace tovalen
