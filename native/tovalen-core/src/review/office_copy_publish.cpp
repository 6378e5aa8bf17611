#include "review/office_copy_publish.h"

#include "inspect/input_path.h"
#include "inspect/inspect_document.h"
#include "lib/sha256.h"
#include "platform/files.h"
#include "platform/pending_file.h"
#include "platform/windows_path.h"

namespace tovalen {

Result<PublishedCopy> publish_office_copy(const Package& package, const std::string& source,
                                          const std::string& source_sha256, const std::string& output) {
  std::string bytes;
  platform::FileIdentity source_file{};
  TOVALEN_TRY(read_input_file(source, bytes, source_file));
  if (sha256_hex(bytes) != source_sha256) {
    return refused_error("source_changed_during_apply", "生成副本期间原文件已变化，已拒绝发布结果");
  }

  // Removed by its destructor, through the folder it was made in, on every path that does not
  // publish it: nothing under the output's name is ever removed.
  platform::PendingFile temp;
  temp.protect(source_file);
  if (auto err = temp.create_beside(output)) return map_io_error(*err);
  TOVALEN_TRY(write_package_to_fd(package, temp.fd()));
  // The copy is read back and inspected under its temporary name, so that one that cannot be
  // inspected never gets the output's name.
  std::string written;
  if (auto err = temp.read_back(written)) return map_io_error(*err);
  auto reinspected = inspect_bytes(output, written);
  if (!reinspected) {
    return internal_error("generated_file_invalid", "生成的 Office 副本无法重新解析：" + reinspected.error().message);
  }
  if (auto err = temp.publish(platform::Replace::No)) {
    if (platform::is_protected_file(*err)) return refused_error("output_would_overwrite_input", "输出路径不能是原文件");
    if (platform::is_name_taken(*err)) {
      return refused_error("output_exists", "输出文件已存在：" + platform::display_path(output));
    }
    return internal_error("export_failed", "发布 Office 副本失败：" + err->message());
  }
  return PublishedCopy{sha256_hex(written)};
}

}  // namespace tovalen
