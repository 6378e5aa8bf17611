#include "agent/agent_workspace.h"

#include <cerrno>
#include <chrono>

#include "inspect/input_path.h"
#include "lib/utf8.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/work_folder.h"

namespace tovalen {
namespace {

// The file's own name, or `stem` when that name is not text; the agent still needs its
// extension to know what kind of file it holds ("b\xFF.docx" gives "source.docx"). "bin"
// stands in for an extension that is missing or not text either.
std::string usable_name(const std::string& path, std::string_view stem) {
  auto name = platform::file_name(path);
  if (name && utf8::is_valid(*name)) return *name;
  std::string extension = "bin";
  if (name) {
    const std::size_t dot = name->rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name->size() && utf8::is_valid(name->substr(dot + 1))) {
      extension = name->substr(dot + 1);
    }
  }
  return std::string(stem) + "." + extension;
}

long long nanos_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos < 0 ? 0 : nanos;
}

Result<std::string> work_dir_path() {
  std::string base = platform::temp_folder();
  if (!platform::is_absolute(base)) {
    std::string cwd;
    if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
    base = platform::join_path(cwd, base);
  }
  const std::string name = "tovalen-agent-" + std::to_string(platform::current_process_id()) + "-" +
                           std::to_string(nanos_since_epoch());
  return platform::join_path(base, name);
}

}  // namespace

Result<AgentWorkspace> create_workspace(const std::string& source, const std::string& output) {
  auto dir = work_dir_path();
  if (!dir) return std::move(dir).error();
  AgentWorkspace ws;
  ws.dir = std::move(dir).value();
  ws.copy_name = "SOURCE-" + usable_name(source, "source");
  ws.target_name = "OUTPUT-" + usable_name(output, "output");
  ws.copy = platform::join_path(ws.dir, ws.copy_name);
  ws.target = platform::join_path(ws.dir, ws.target_name);
  if (auto err = platform::create_work_folder(ws.dir, ws.folder)) return map_io_error(*err);
  // No agent runs yet: the folder is ours alone, so paths into it are safe here.
  if (auto err = platform::copy_file(source, ws.copy)) {
    platform::remove_work_folder(ws.folder, ws.dir);
    return map_read_error(*err, source);
  }
  std::optional<platform::IoError> failure = platform::set_read_only(ws.copy, true);
  if (!failure) {
    if (auto identity = platform::work_entry_identity(ws.folder, ws.copy_name)) {
      ws.copy_identity = *identity;
    } else {
      failure = platform::IoError{ENOENT};
    }
  }
  if (failure) {
    platform::remove_work_folder(ws.folder, ws.dir);
    return map_io_error(*failure);
  }
  return ws;
}

void clean_up_workspace(AgentWorkspace& workspace) {
  platform::restore_owner_write(workspace.folder, workspace.copy_name, workspace.copy_identity);
  platform::remove_work_folder(workspace.folder, workspace.dir);
}

}  // namespace tovalen
