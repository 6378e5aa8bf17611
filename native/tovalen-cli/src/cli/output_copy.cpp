#include "cli/output_copy.h"

#include <optional>

#include "action/action_table.h"
#include "action/params.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/pending_file.h"
#include "platform/windows_path.h"

namespace tovalen::cli {
namespace {

// The failure line of an envelope (text rendering) for the refusal output_would_overwrite_input.
constexpr std::string_view kWouldOverwriteInput = "已拒绝（output_would_overwrite_input）：输出路径不能是原文件";

void report_failure(std::ostream& err, const std::string& path, std::string_view reason) {
  err << "写入 " << platform::display_path(path) << " 失败：" << reason << '\n';
}

}  // namespace

std::vector<std::string> call_input_paths(std::string_view action, const json& params) {
  namespace id = action::id;
  std::vector<std::string> names;
  if (action == id::kDocumentInspect || action == id::kDocumentVerify || action == id::kArchiveList ||
      action == id::kArchiveExtract || action == id::kReviewCheck) {
    names = {"path"};
  } else if (action == id::kDocumentDiff) {
    names = {"before", "after"};
  } else if (action == id::kDocumentApplyTrackChanges || action == id::kReviewApply) {
    names = {"input"};
  } else if (action == id::kAgentDispatch) {
    names = {"source"};
  }
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    if (auto path = optional_str(params, name)) paths.push_back(std::move(*path));
  }
  if (action == id::kReviewExport) {
    const json* review = find_param(params, "review");
    if (review != nullptr) {
      if (const json* source = find_param(*review, "source")) {
        if (auto path = optional_str(*source, "path")) paths.push_back(std::move(*path));
      }
    }
  }
  return paths;
}

void write_output_copy(const std::string& path, const std::string& text, const std::vector<std::string>& inputs,
                       const std::vector<platform::FileIdentity>& read_files, std::ostream& err) {
  if (auto parent = platform::parent_path(path); parent && !parent->empty()) {
    (void)platform::create_directories(*parent);
  }
  std::vector<platform::FileIdentity> read = read_files;
  for (const std::string& input : inputs) {
    if (auto id = platform::identity(input)) read.push_back(*id);
  }
  // By any name that leads to an input now, a link included...
  if (const auto there = platform::identity(path)) {
    for (const platform::FileIdentity& id : read) {
      if (id == *there) return report_failure(err, path, kWouldOverwriteInput);
    }
  }
  platform::PendingFile file;
  // ...and in the folder the copy is published in, whatever the paths lead to by then.
  for (const platform::FileIdentity& id : read) file.protect(id);
  std::optional<platform::IoError> failure = file.create_beside(path);
  if (!failure) failure = file.write(text + "\n");
  if (!failure) failure = file.publish(platform::Replace::Yes);
  if (!failure) return;
  if (platform::is_protected_file(*failure)) return report_failure(err, path, kWouldOverwriteInput);
  report_failure(err, path, failure->message());
}

}  // namespace tovalen::cli
