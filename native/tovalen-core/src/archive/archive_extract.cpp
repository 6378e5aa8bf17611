#include "archive/archive_extract.h"

#include <optional>
#include <utility>

#include "action/params.h"
#include "archive/archive_listing.h"
#include "archive/entry_path.h"
#include "archive/written_files.h"
#include "inspect/input_path.h"
#include "platform/dir_fd.h"
#include "platform/pending_file.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace tovalen {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Opens (creating when missing) the folder reached by the first `count` (at least one)
// components below the root, one step at a time, refusing a link at any step.
Result<platform::DirFd> open_folder_below(const platform::DirFd& root, const ExtractTarget& target,
                                          std::size_t count) {
  platform::DirFd opened;
  const platform::DirFd* dir = &root;
  for (std::size_t i = 0; i < count; ++i) {
    platform::DirFd next;
    if (auto err = platform::open_child_directory(*dir, target.components[i], true, next)) {
      if (platform::is_link_in_the_way(*err)) return unsafe_entry_error(target.entry);
      return map_io_error(*err);
    }
    opened = std::move(next);
    dir = &opened;
  }
  return opened;
}

Status write_file_entry(const ZipArchive& archive, const platform::DirFd& root, const ExtractTarget& target,
                        bool overwrite, const std::optional<platform::FileIdentity>& source,
                        std::vector<char>& buffer, WrittenFiles& written) {
  platform::DirFd parent;
  const platform::DirFd* folder = &root;
  if (target.components.size() > 1) {
    auto opened = open_folder_below(root, target, target.components.size() - 1);
    if (!opened) return std::move(opened).error();
    parent = std::move(opened).value();
    folder = &parent;
  }

  // What one run writes it never replaces, with or without overwrite: overwrite only ever
  // allows replacing what was there before the run.
  const std::string& name = target.components.back();
  auto owner = written.owner_at(archive, target, *folder);
  if (!owner.ok()) return std::move(owner).error();
  if (*owner) return same_file_error(platform::display_path(target.target), target.entry, **owner);

  // Removed by its destructor on every path that does not publish it.
  platform::PendingFile file;
  // Whatever the destination's path led to when the folder was opened.
  if (source) file.protect(*source);
  if (auto err = file.create_in(*folder, name)) return map_io_error(*err);
  auto reader = archive.open_entry(target.index);
  if (!reader) return std::move(reader).error();
  for (;;) {
    auto n = reader->read(buffer.data(), buffer.size());
    if (!n) return std::move(n).error();
    if (*n == 0) break;
    if (auto err = file.write(std::string_view(buffer.data(), *n))) return map_io_error(*err);
  }
  // A new file is not flushed on its own: a flush per file made extracting 2,000 small files
  // over ten times slower (about 0.15 s against 2 s, and more on slower disks), while a crash
  // can only cost files this run created, which extracting again with overwrite restores. A
  // replaced file is flushed before the rename, so its earlier content is never lost.
  const auto replace = overwrite ? platform::Replace::Yes : platform::Replace::No;
  if (auto err = file.publish(replace, platform::Flush::WhenReplacing)) {
    if (platform::is_protected_file(*err)) {
      return archive_itself_error(platform::display_path(target.target), target.entry);
    }
    // Taken since the check pass: still never replaced without overwrite.
    if (!overwrite && platform::is_name_taken(*err)) {
      return would_overwrite_error(platform::display_path(target.target), target.entry);
    }
    return map_io_error(*err);
  }
  written.add(target, *folder);
  return ok_status();
}

}  // namespace

Result<std::vector<std::string>> write_extraction(const ZipArchive& archive, const ExtractRequest& request,
                                                  const std::vector<ExtractTarget>& plan) {
  if (auto err = platform::create_directories(request.root)) return map_io_error(*err);
  platform::DirFd root;
  if (auto err = platform::open_directory(request.root, root)) return map_io_error(*err);

  std::vector<char> buffer(kChunkBytes);
  std::vector<std::string> written;
  WrittenFiles files;
  for (const ExtractTarget& target : plan) {
    if (target.is_dir) {
      auto folder = open_folder_below(root, target, target.components.size());
      if (!folder) return std::move(folder).error();
      continue;
    }
    TOVALEN_TRY(write_file_entry(archive, root, target, request.overwrite, request.source, buffer, files));
    written.push_back(platform::display_path(target.target));
  }
  return written;
}

Result<json> archive_extract(const json& params) {
  auto path = require_str(params, "path");
  if (!path) return std::move(path).error();
  auto dest = require_str(params, "dest");
  if (!dest) return std::move(dest).error();
  const bool overwrite = flag_param(params, "overwrite");

  auto resolved = resolve_input_path(*path);
  if (!resolved) return std::move(resolved).error();
  auto row = native_archive_row(*resolved);
  if (!row) return std::move(row).error();
  auto archive = ZipArchive::open_file(*resolved);
  if (!archive) return std::move(archive).error();

  ExtractRequest request;
  request.overwrite = overwrite;
  request.source = platform::identity(*resolved);
  if (platform::is_absolute(*dest)) {
    request.root = *dest;
  } else {
    std::string cwd;
    if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
    request.root = platform::join_path(cwd, *dest);
  }
  request.root = normalize_path_lexically(request.root);

  auto plan = plan_extraction(*archive, request);
  if (!plan) return std::move(plan).error();
  auto written = write_extraction(*archive, request, *plan);
  if (!written) return std::move(written).error();
  return json{{"written", written->size()}, {"files", *written}};
}

}  // namespace tovalen
