#include "agent/agent_run.h"

#include <algorithm>
#include <chrono>

#include "agent/agent_catalog.h"
#include "agent/agent_process.h"
#include "agent/agent_workspace.h"
#include "agent/output_capture.h"
#include "agent/program_lookup.h"
#include "agent/work_order.h"
#include "inspect/input_path.h"
#include "inspect/inspect_document.h"
#include "lib/sha256.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/pending_file.h"
#include "platform/windows_path.h"
#include "platform/work_folder.h"

namespace tovalen {
namespace {

using platform::display_path;

struct CheckedRequest {
  const AgentSpec* spec = nullptr;
  std::string source;  // resolved path bytes
  std::string source_shown;
  std::string source_hash;
  std::string output;  // absolute, lexically normalized
  std::string output_shown;
};

Result<CheckedRequest> check_request(const DispatchRequest& request) {
  CheckedRequest checked;
  checked.spec = find_agent_spec(request.agent);
  if (checked.spec == nullptr) {
    return with_details(input_error("unknown_agent", "不认识的 agent：" + request.agent), {{"known", agent_ids()}});
  }

  auto source = resolve_input_path(request.source);
  if (!source) return std::move(source).error();
  checked.source = std::move(source).value();
  checked.source_shown = display_path(checked.source);

  std::string bytes;
  TOVALEN_TRY(read_input_file(checked.source, bytes));
  checked.source_hash = sha256_hex(bytes);
  if (request.expectedSourceSha256 && *request.expectedSourceSha256 != checked.source_hash) {
    return with_details(refused_error("stale_shadow",
                                      "源文件在预览/标注之后已经改变；旧影文档和标注不能继续派发。请重新打开文件确认。"),
                        {{"path", checked.source_shown},
                         {"expectedSha256", *request.expectedSourceSha256},
                         {"actualSha256", checked.source_hash}});
  }

  std::string output = request.output;
  if (!platform::is_absolute(output)) {
    std::string cwd;
    if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
    output = platform::join_path(cwd, output);
  }
  checked.output = platform::normalize_lexically(output);
  checked.output_shown = display_path(checked.output);

  if (platform::same_path_text(checked.source, checked.output)) {
    return with_details(
        refused_error("output_would_overwrite_input",
                      "派发目标不能是源文件本身。Tovalen 的规矩是 agent 写新文件，源文件永远不动。"),
        {{"path", checked.output_shown}});
  }
  if (platform::exists(checked.output)) {
    return with_details(refused_error("output_exists", "输出文件已存在：" + checked.output_shown +
                                                           "。请选择新的产物路径，Tovalen 不覆盖旧版本。"),
                        {{"path", checked.output_shown}});
  }
  if (auto parent = platform::parent_path(checked.output); parent && !platform::is_directory(*parent)) {
    return input_error("output_parent_missing", "输出目录不存在：" + display_path(*parent));
  }
  return checked;
}

// Annotations that name a unit but carry no text get the text of that unit from a fresh
// snapshot of the source, found by its path bytes (its display form names no file when the
// name is not UTF-8); a snapshot that fails leaves them as they are.
std::vector<Annotation> with_unit_texts(std::vector<Annotation> annotations, const std::string& source) {
  auto wants_text = [](const Annotation& a) { return a.unitId && !a.unitText; };
  if (std::none_of(annotations.begin(), annotations.end(), wants_text)) return annotations;
  auto snapshot = inspect_document(source);
  if (!snapshot) return annotations;
  for (Annotation& a : annotations) {
    if (!wants_text(a)) continue;
    for (const Unit& unit : snapshot->units) {
      if (unit.id == *a.unitId) {
        a.unitText = unit.text;
        break;
      }
    }
  }
  return annotations;
}

DispatchReport initial_report(const AgentSpec& spec, const CheckedRequest& checked, const AgentWorkspace& ws,
                              std::string work_order) {
  DispatchReport report;
  report.agent = spec.id;
  report.label = spec.label;
  report.command.emplace_back(spec.program);
  for (std::string_view arg : spec.args) report.command.emplace_back(arg);
  report.command.emplace_back(kPromptPlaceholder);
  report.permissionNote = spec.permissionNote;
  report.cwd = display_path(ws.dir);
  report.prompt = std::move(work_order);
  report.source = checked.source_shown;
  report.output = checked.output_shown;
  return report;
}

Status verify_source_unchanged(const CheckedRequest& checked) {
  std::string bytes;
  const bool readable = !platform::read_whole_file(checked.source, bytes);
  const std::string actual = readable ? sha256_hex(bytes) : std::string();
  if (readable && actual == checked.source_hash) return ok_status();
  return with_details(refused_error("source_changed_during_dispatch",
                                    "Agent 执行期间源文件已变更或消失，已丢弃本次结果；请重新打开文件后再派发。"),
                      {{"path", checked.source_shown},
                       {"expectedSha256", checked.source_hash},
                       {"actualSha256", readable ? json(actual) : json(nullptr)}});
}

// Neither the real source nor the agent's read-only copy may differ from the hash taken first.
// A copy that is no longer a file (a link, perhaps to the source itself, or a named pipe) has
// been tampered with as much as a changed one.
Status verify_untouched(const CheckedRequest& checked, const AgentWorkspace& ws) {
  TOVALEN_TRY(verify_source_unchanged(checked));
  platform::WorkEntry copy;
  if (auto err = platform::open_work_entry(ws.folder, ws.copy_name, copy)) return map_io_error(*err);
  std::string bytes;
  if (copy.kind() == platform::WorkEntry::Kind::RegularFile) {
    if (auto err = platform::read_work_entry(copy, bytes)) return map_io_error(*err);
  }
  if (copy.kind() != platform::WorkEntry::Kind::RegularFile || sha256_hex(bytes) != checked.source_hash) {
    return refused_error("agent_modified_input_copy", "Agent 试图修改输入文件，已隔离并丢弃本次结果；真实源文件没有变化。");
  }
  return ok_status();
}

// Writes the target into `pending`, beside the output, not yet under its name; false when the
// agent left no target. Only a file of the work directory is taken: a link there (symbolic or
// a hard link to a file elsewhere), a folder or a pipe would publish something the agent was
// never given.
Result<bool> stage_output(const CheckedRequest& checked, const AgentWorkspace& ws, platform::PendingFile& pending) {
  platform::WorkEntry target;
  if (auto err = platform::open_work_entry(ws.folder, ws.target_name, target)) {
    if (err->is_not_found()) return false;
    return map_io_error(*err);
  }
  if (!target.is_sole_regular_file()) {
    return refused_error("agent_output_invalid",
                         "Agent 的输出不是工作目录里的普通文件（可能是指向别处的链接），已拒绝发布本次结果。");
  }
  if (auto err = pending.create_beside(checked.output)) return map_io_error(*err);
  if (auto err = platform::copy_work_entry(target, pending)) return map_io_error(*err);
  return true;
}

// Puts the staged output under its name, never over anything that got there meanwhile.
Status publish_output(const CheckedRequest& checked, platform::PendingFile& pending) {
  if (auto err = pending.publish(platform::Replace::No)) {
    if (platform::is_name_taken(*err)) return refused_error("output_exists", "输出文件已存在：" + checked.output_shown);
    return map_io_error(*err);
  }
  return ok_status();
}

Result<std::string> absolute_program(const std::string& found) {
  if (platform::is_absolute(found)) return found;
  std::string cwd;
  if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
  return platform::join_path(cwd, found);
}

}  // namespace

Result<DispatchReport> agent_dispatch(const DispatchRequest& request) {
  auto checked_result = check_request(request);
  if (!checked_result) return std::move(checked_result).error();
  const CheckedRequest& checked = *checked_result;
  const AgentSpec& spec = *checked.spec;
  const std::vector<Annotation> annotations = with_unit_texts(request.annotations, checked.source);

  auto workspace = create_workspace(checked.source, checked.output);
  if (!workspace) return std::move(workspace).error();
  AgentWorkspace& ws = *workspace;
  WorkspaceCleanup cleanup(ws);

  DispatchReport report = initial_report(
      spec, checked, ws, build_work_order(display_path(ws.copy), display_path(ws.target), request.instruction, annotations));
  if (request.dryRun) return report;

  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t limit = request.timeoutSecs == 0 ? DEFAULT_TIMEOUT_SECS : request.timeoutSecs;
  const auto found = find_on_path(spec.program);
  if (!found) {
    return with_details(input_error("agent_not_installed", "找不到 " + std::string(spec.label) + "（命令 `" +
                                                               std::string(spec.program) + "`）。装好并确保它在 PATH 里再试。"),
                        {{"agent", spec.id}, {"program", spec.program}});
  }
  auto program = absolute_program(*found);
  if (!program) return std::move(program).error();
  const std::vector<std::string> args(spec.args.begin(), spec.args.end());
  auto outcome = run_agent_program(*program, display_path(*found), args, ws.dir, report.prompt, limit);
  if (!outcome) return std::move(outcome).error();
  report.exitCode = outcome->exitCode;
  report.timedOut = outcome->timedOut;
  report.stdoutTail = tail_text(outcome->stdoutText);
  report.stderrTail = tail_text(outcome->stderrText);
  report.durationMs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());

  // The agent and everything it started have ended by now (run_agent_program), so nothing of
  // theirs can act between these checks and the answer.
  TOVALEN_TRY(verify_untouched(checked, ws));
  platform::PendingFile pending;
  auto staged = stage_output(checked, ws, pending);
  if (!staged) return std::move(staged).error();
  // The source is looked at once more as the last step, right before the output appears: a
  // change from anywhere up to this point discards the result instead of publishing it.
  TOVALEN_TRY(verify_source_unchanged(checked));
  if (*staged) TOVALEN_TRY(publish_output(checked, pending));
  report.outputExists = *staged;
  return report;
}

Result<json> agent_dispatch_action(const json& params) {
  auto request = read_dispatch_request(params);
  if (!request) return std::move(request).error();
  auto report = agent_dispatch(*request);
  if (!report) return std::move(report).error();
  return to_json(*report);
}

}  // namespace tovalen
