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
  TOVALEN_TRY(read_input_file(source, bytes));
  if (sha256_hex(bytes) != source_sha256) {
    return refused_error("source_changed_during_apply", "生成副本期间原文件已变化，已拒绝发布结果");
  }

  {
    // Removed by its destructor on every path that does not publish it.
    platform::PendingFile temp;
    if (auto err = temp.create_beside(output)) return map_io_error(*err);
    TOVALEN_TRY(write_package_to_fd(package, temp.fd()));
    if (auto err = temp.publish(platform::Replace::No)) {
      if (platform::is_name_taken(*err)) {
        return refused_error("output_exists", "输出文件已存在：" + platform::display_path(output));
      }
      return internal_error("export_failed", "发布 Office 副本失败：" + err->message());
    }
  }

  std::string written;
  if (auto err = platform::read_whole_file(output, written)) {
    return internal_error("export_failed", "无法重新打开生成的 Office 副本：" + err->message());
  }
  auto reinspected = inspect_document(output);
  if (!reinspected) {
    platform::remove_file(output);
    return internal_error("generated_file_invalid", "生成的 Office 副本无法重新解析：" + reinspected.error().message);
  }
  return PublishedCopy{sha256_hex(written)};
}

}  // namespace tovalen
