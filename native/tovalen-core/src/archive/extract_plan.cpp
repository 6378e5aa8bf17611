#include "archive/extract_plan.h"

#include <map>

#include "archive/entry_path.h"
#include "lib/output_path.h"
#include "platform/dir_fd.h"
#include "platform/link_count.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace tovalen {
namespace {

CoreError illegal_name_error(std::string_view entry) {
  return refused_error("unsafe_archive_path", "压缩包条目名非法：" + std::string(entry));
}

// Two entries that need one path as a file and as a folder: whichever is written first, the
// other cannot be.
CoreError file_and_folder_error(std::string_view entry, std::string_view earlier) {
  return with_details(
      refused_error("unsafe_archive_path", "压缩包条目名非法：" + std::string(entry) + "（与条目 " +
                                               std::string(earlier) + " 冲突：同一路径不能既是文件又是文件夹）"),
      json{{"entry", entry}, {"conflictsWith", earlier}});
}

// A path below the root that earlier entries create: a file, or a folder named or implied.
struct Planned {
  bool is_dir = false;
  std::string entry;  // the first entry that made it
};

std::string join_components(const std::vector<std::string>& components, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back('/');
    out += components[i];
  }
  return out;
}

// What the disk holds at a target before anything is written. The walk never passes through
// a link; a link on the way means the entry would be written wherever the link points.
struct OnDisk {
  bool link_on_the_way = false;
  platform::Node node;  // Missing when the root or a folder on the way does not exist
  std::optional<platform::FileState> file;  // when the node is a regular file
  std::uint64_t links = 0;  // the names the node has
};

OnDisk probe(const platform::DirFd& root, const std::vector<std::string>& components) {
  OnDisk out;
  if (!root.is_open()) return out;
  platform::DirFd opened;
  const platform::DirFd* dir = &root;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    platform::DirFd next;
    if (auto err = platform::open_child_directory(*dir, components[i], false, next)) {
      out.link_on_the_way = platform::is_link_in_the_way(*err);
      return out;  // missing, or not a folder: the write pass reports it
    }
    opened = std::move(next);
    dir = &opened;
  }
  out.node = platform::node_at(*dir, components.back());
  if (out.node.kind != platform::NodeKind::Missing) out.links = platform::link_count(*dir, components.back());
  if (out.node.kind == platform::NodeKind::Other) out.file = platform::regular_file_at(*dir, components.back());
  return out;
}

}  // namespace

CoreError unsafe_entry_error(std::string_view entry) {
  return with_details(refused_error("unsafe_archive_path", "压缩包里有会写到目标目录外的路径：" + std::string(entry) +
                                                               "。Tovalen 拒绝解包这一条。"),
                      json{{"entry", entry}});
}

CoreError archive_itself_error(std::string_view target_display, std::string_view entry) {
  return with_details(refused_error("output_would_overwrite_input", "输出路径不能是原文件"),
                      json{{"entry", entry}, {"target", target_display}});
}

CoreError would_overwrite_error(std::string_view target_display, std::string_view entry) {
  return with_details(
      refused_error("would_overwrite", "目标已存在：" + std::string(target_display) + "。确认要覆盖请加 --overwrite。"),
      json{{"entry", entry}, {"target", target_display}});
}

CoreError same_file_error(std::string_view target_display, std::string_view entry, std::string_view earlier) {
  return with_details(
      refused_error("would_overwrite", "条目 " + std::string(entry) + " 与本次解包的条目 " + std::string(earlier) +
                                           " 落到同一个文件：" + std::string(target_display) +
                                           "（目标文件夹不区分大小写或 Unicode 写法）。Tovalen 不覆盖本次解包写出的文件，"
                                           "请解包到区分大小写的文件夹。"),
      json{{"entry", entry}, {"target", target_display}, {"conflictsWith", earlier}});
}

Result<std::vector<ExtractTarget>> plan_extraction(const ZipArchive& archive, const ExtractRequest& request) {
  if (platform::exists(request.root) && !platform::is_directory(request.root)) {
    return invalid_output_path_error("解包目标不是文件夹：" + platform::display_path(request.root));
  }
  platform::DirFd root;
  (void)platform::open_directory(request.root, root);  // a missing root holds nothing yet

  std::map<std::string, Planned> planned;
  // Existing files of a single name that a planned entry leads to, with that entry: another
  // path that leads to one of them differs from it only in what the folder does not tell apart.
  std::map<std::pair<dev_t, ino_t>, std::string> existing;
  std::vector<ExtractTarget> plan;
  const std::uint64_t count = archive.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    auto info = archive.entry(index);
    if (!info) return std::move(info).error();
    if (auto opened = archive.open_entry(index); !opened) return std::move(opened).error();
    const std::string& name = info->name;

    EntryPath path = split_entry_name(name);
    if (path.verdict == EntryPathVerdict::Escapes) return unsafe_entry_error(name);
    if (path.verdict == EntryPathVerdict::NoName) return illegal_name_error(name);

    ExtractTarget target;
    target.index = index;
    target.is_dir = names_directory(name);
    target.entry = name;
    target.target = platform::join_path(request.root, join_components(path.components, path.components.size()));
    target.components = std::move(path.components);

    const std::size_t folders = target.is_dir ? target.components.size() : target.components.size() - 1;
    for (std::size_t n = 1; n <= folders; ++n) {
      const auto earlier = planned.find(join_components(target.components, n));
      if (earlier != planned.end() && !earlier->second.is_dir) {
        return file_and_folder_error(name, earlier->second.entry);
      }
    }
    const std::string relative = join_components(target.components, target.components.size());
    const auto earlier = planned.find(relative);
    if (!target.is_dir && earlier != planned.end() && earlier->second.is_dir) {
      return file_and_folder_error(name, earlier->second.entry);
    }

    const OnDisk disk = probe(root, target.components);
    if (disk.link_on_the_way) return unsafe_entry_error(name);
    if (target.is_dir) {
      if (disk.node.kind == platform::NodeKind::Link) return unsafe_entry_error(name);
    } else {
      target.existed = disk.node.kind != platform::NodeKind::Missing;
      target.file_before = disk.file;
      const bool taken = target.existed || earlier != planned.end();
      if (taken && !request.overwrite) return would_overwrite_error(platform::display_path(target.target), name);
      if (disk.node.identity && disk.node.identity == request.source) {
        return archive_itself_error(platform::display_path(target.target), name);
      }
      if (disk.node.kind == platform::NodeKind::Other && disk.node.identity && disk.links == 1) {
        const auto [at, added] =
            existing.emplace(std::pair{disk.node.identity->device, disk.node.identity->inode}, name);
        if (!added) return same_file_error(platform::display_path(target.target), name, at->second);
      }
    }

    for (std::size_t n = 1; n <= folders; ++n) {
      planned.emplace(join_components(target.components, n), Planned{true, name});
    }
    if (!target.is_dir) planned.emplace(relative, Planned{false, name});
    plan.push_back(std::move(target));
  }
  return plan;
}

}  // namespace tovalen
