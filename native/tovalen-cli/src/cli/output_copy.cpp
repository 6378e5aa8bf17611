#include "cli/output_copy.h"

#include <algorithm>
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

// The path made absolute against the current folder and lexically normalised; as it stands
// when the current folder cannot be read.
std::string absolute_form(const std::string& path) {
  std::string cwd;
  if (platform::is_absolute(path) || platform::current_directory(cwd)) return platform::normalize_lexically(path);
  return platform::normalize_lexically(platform::join_path(cwd, path));
}

// Every file the call read or wrote, by whatever name leads to it now.
std::vector<platform::FileIdentity> files_of(const CallFiles& call) {
  std::vector<platform::FileIdentity> files = call.read;
  for (const std::vector<std::string>* paths : {&call.inputs, &call.outputs}) {
    for (const std::string& path : *paths) {
      if (auto id = platform::identity(path)) files.push_back(*id);
    }
  }
  return files;
}

bool refused(const CopyTarget& target, const CallFiles& call, const std::vector<platform::FileIdentity>& files) {
  const auto now = platform::file_stamp(target.path);
  // A file of the call, by any name or link that leads to it...
  if (now && std::find(files.begin(), files.end(), now->identity) != files.end()) return true;
  // ...a file written or created at the copy's name while the call ran (an extraction that
  // failed half way answers no list of what it wrote)...
  if (now && now != target.before) return true;
  // ...and the name of an output, even where the call did not get as far as writing it: an
  // earlier copy there is what the call was refused to protect.
  const std::string place = absolute_form(target.path);
  return std::any_of(call.outputs.begin(), call.outputs.end(),
                     [&](const std::string& output) { return platform::same_path_text(absolute_form(output), place); });
}

void write_copy(const CopyTarget& target, const std::string& text, const std::vector<platform::FileIdentity>& files,
                std::ostream& err) {
  if (auto parent = platform::parent_path(target.path); parent && !parent->empty()) {
    (void)platform::create_directories(*parent);
  }
  platform::PendingFile file;
  // In the folder the copy is published in, whatever the paths lead to by then.
  for (const platform::FileIdentity& id : files) file.protect(id);
  std::optional<platform::IoError> failure = file.create_beside(target.path);
  if (!failure) failure = file.write(text + "\n");
  if (!failure) failure = file.publish(platform::Replace::Yes);
  if (!failure) return;
  if (platform::is_protected_file(*failure)) return report_failure(err, target.path, kWouldOverwriteInput);
  report_failure(err, target.path, failure->message());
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

std::vector<std::string> call_output_paths(std::string_view action, const json& params, const json& envelope) {
  namespace id = action::id;
  std::vector<std::string> paths;
  if (action == id::kDocumentApplyTrackChanges || action == id::kReviewApply || action == id::kReviewExport ||
      action == id::kAgentDispatch) {
    if (auto path = optional_str(params, "output")) paths.push_back(std::move(*path));
  } else if (action == id::kArchiveExtract) {
    if (const json* files = find_param(envelope, "files"); files != nullptr && files->is_array()) {
      for (const json& file : *files) {
        if (file.is_string()) paths.push_back(file.get<std::string>());
      }
    }
  }
  return paths;
}

CopyTarget copy_target(std::string path) {
  CopyTarget target{std::move(path), std::nullopt};
  target.before = platform::file_stamp(target.path);
  return target;
}

void write_output_copies(const std::vector<CopyTarget>& targets, const std::string& text, const CallFiles& call,
                         std::ostream& err) {
  const std::vector<platform::FileIdentity> files = files_of(call);
  std::vector<bool> refusals;
  for (const CopyTarget& target : targets) refusals.push_back(refused(target, call, files));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (refusals[i]) {
      report_failure(err, targets[i].path, kWouldOverwriteInput);
    } else {
      write_copy(targets[i], text, files, err);
    }
  }
}

}  // namespace tovalen::cli
