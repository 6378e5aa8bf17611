#include "archive/written_files.h"

#include <algorithm>
#include <cstring>

#include "archive/folded_name.h"
#include "inspect/input_path.h"

namespace tovalen {
namespace {

// Whether the file at `name` in `folder` is still the one `seen` describes and holds exactly
// the bytes of entry `index`. Read piece by piece: neither is held whole.
Result<bool> holds_entry(const ZipArchive& archive, std::uint64_t index, const platform::DirFd& folder,
                         const std::string& name, const platform::FileState& seen) {
  auto reader = archive.open_entry(index);
  if (!reader) return std::move(reader).error();
  std::vector<char> buffer(64 * 1024);
  std::size_t have = 0;
  std::size_t used = 0;
  bool same = true;
  std::optional<CoreError> failure;
  platform::FileState opened;
  const auto err = platform::read_file_at(folder, name, opened, [&](std::string_view piece) {
    while (!piece.empty()) {
      if (used == have) {
        auto n = reader->read(buffer.data(), buffer.size());
        if (!n) {
          failure = std::move(n).error();
          return false;
        }
        if (*n == 0) {  // the file is longer than the entry
          same = false;
          return false;
        }
        have = *n;
        used = 0;
      }
      const std::size_t k = std::min(piece.size(), have - used);
      if (std::memcmp(piece.data(), buffer.data() + used, k) != 0) {
        same = false;
        return false;
      }
      piece.remove_prefix(k);
      used += k;
    }
    return true;
  });
  if (failure) return *std::move(failure);
  if (err) return map_io_error(*err);
  if (!same || used < have || !opened.same_size_and_time(seen)) return false;
  auto rest = reader->read(buffer.data(), 1);
  if (!rest) return std::move(rest).error();
  return *rest == 0;
}

}  // namespace

void WrittenFiles::add(const ExtractTarget& target, const platform::DirFd& folder) {
  const auto state = platform::regular_file_at(folder, target.components.back());
  if (!state) return;
  const std::size_t at = files_.size();
  files_.push_back(File{target.entry, target.index});
  by_identity_.emplace(std::pair{state->identity.device, state->identity.inode}, at);
  by_folded_path_.emplace(folded_path(target.components, target.components.size()), at);
  by_size_and_time_.emplace(SizeAndTime{state->size, state->modified_s, state->modified_ns}, at);
}

Result<std::optional<std::string>> WrittenFiles::owner_at(const ZipArchive& archive, const ExtractTarget& target,
                                                          const platform::DirFd& folder) const {
  const std::string& name = target.components.back();
  const auto there = platform::regular_file_at(folder, name);
  if (!there) return std::optional<std::string>();
  if (const auto own = by_identity_.find(std::pair{there->identity.device, there->identity.inode});
      own != by_identity_.end()) {
    return std::optional(files_[own->second].entry);
  }
  const auto same_name = by_folded_path_.find(folded_path(target.components, target.components.size()));
  if (same_name != by_folded_path_.end() && !target.existed) return std::optional(files_[same_name->second].entry);

  // A file unchanged since the check pass is the one that was there before the run, even when
  // the clock's step gave a file this run wrote the same time.
  const auto& before = target.file_before;
  if (before && before->same_size_and_time(*there)) {
    return std::optional<std::string>();
  }
  // The file of a name the folder takes for this one is compared first, then any other with
  // the same size and time (a folder may fold names in ways the rule above does not know).
  std::vector<std::size_t> candidates;
  const auto [from, to] =
      by_size_and_time_.equal_range(SizeAndTime{there->size, there->modified_s, there->modified_ns});
  for (auto it = from; it != to; ++it) candidates.push_back(it->second);
  if (same_name != by_folded_path_.end()) {
    std::stable_partition(candidates.begin(), candidates.end(),
                          [&](std::size_t at) { return at == same_name->second; });
  }
  for (const std::size_t at : candidates) {
    auto held = holds_entry(archive, files_[at].index, folder, name, *there);
    if (!held.ok()) return std::move(held).error();
    if (*held) return std::optional(files_[at].entry);
  }
  return std::optional<std::string>();
}

}  // namespace tovalen
