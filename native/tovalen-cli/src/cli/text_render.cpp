/*
 * Turns a result envelope into Chinese terminal lines. render_text has render_lines write into two
 * string streams, then escapes each stream whole before passing it on. render_lines sends a failed
 * envelope (ok not true) to render_failure, picks a renderer by action_id, or falls back to pretty
 * JSON. The readers str_or, list_or_empty, is_true and member answer a fallback for missing keys,
 * wrong types or a non-object, so a malformed envelope still renders.
 */
#include "cli/text_render.h"

#include <sstream>

#include "cli/terminal_text.h"
#include "lib/utf8.h"

namespace tovalen::cli {
namespace {

// Only a string value counts; a number, null or object under the key yields the fallback too.
std::string str_or(const json& obj, std::string_view key, std::string_view fallback) {
  if (obj.is_object()) {
    auto it = obj.find(key);
    if (it != obj.end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(fallback);
}

// Returns a static empty array when the key is absent or not an array, so callers can loop over
// the result without checking it.
const json& list_or_empty(const json& obj, std::string_view key) {
  static const json kEmpty = json::array();
  if (obj.is_object()) {
    auto it = obj.find(key);
    if (it != obj.end() && it->is_array()) return *it;
  }
  return kEmpty;
}

// A missing key, a non-boolean (even 1 or "true") or a non-object gives false.
bool is_true(const json& obj, std::string_view key) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// A missing key and a non-object both yield a static null, which as_json renders as null.
const json& member(const json& obj, std::string_view key) {
  static const json kNull;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

std::string as_json(const json& obj, std::string_view key) { return to_compact_json(member(obj, key)); }

// Pads by counted scalars, not bytes: 格式 (two scalars, six bytes) gets 16 blanks to reach 18. Text
// already at or past the width is returned unchanged and never cut.
std::string left(std::string text, std::size_t width) {
  const std::size_t n = utf8::count_scalars(text);
  if (n < width) text.append(width - n, ' ');
  return text;
}

// Same counting as left, but the blanks go in front; used to right-align byte counts.
std::string right(const std::string& text, std::size_t width) {
  const std::size_t n = utf8::count_scalars(text);
  return n < width ? std::string(width - n, ' ') + text : text;
}

// Each row gets its extensions joined by blanks and cut to 24, then capability words in a fixed
// order. extract adds a word only when it is exactly native or external7z.
void render_formats(const json& env, std::ostream& out) {
  out << left("格式", 18) << ' ' << left("扩展名", 24) << ' ' << "能力" << '\n';
  for (const json& row : list_or_empty(env, "formats")) {
    std::string exts;
    for (const json& e : list_or_empty(row, "extensions")) {
      if (!e.is_string()) continue;
      if (!exts.empty()) exts += ' ';
      exts += e.get<std::string>();
    }
    const json& caps = member(row, "caps");
    std::string words;
    auto add = [&](bool on, std::string_view word) {
      if (!on) return;
      if (!words.empty()) words += ' ';
      words += word;
    };
    add(is_true(caps, "inspect"), "解析");
    add(is_true(caps, "diff"), "对比");
    add(is_true(caps, "apply"), "改写");
    add(is_true(caps, "annotate"), "标注");
    const std::string extract = str_or(caps, "extract", "");
    add(extract == "native", "解包");
    add(extract == "external7z", "解包(需7z)");
    out << left(str_or(row, "id", "?"), 18) << ' ' << left(truncate_for_display(exts, 24), 24) << ' ' << words
        << '\n';
  }
}

void render_actions(const json& env, std::ostream& out) {
  for (const json& row : list_or_empty(env, "actions")) {
    out << left(str_or(row, "id", "?"), 32) << ' ' << str_or(row, "description", "") << '\n';
  }
}

void render_snapshot(const json& env, std::ostream& out) {
  out << "格式：" << str_or(env, "format", "?") << '\n';
  out << "摘要：" << as_json(env, "summary") << '\n';
  const json& units = member(env, "units");
  // When units is missing or not an array, only the format and summary lines appear, with no count
  // line.
  if (!units.is_array()) return;
  out << "单元：" << units.size() << " 个\n";
  // At most five units are listed, each text cut to 60 scalars; any beyond five are only counted
  // on the closing line.
  for (std::size_t i = 0; i < units.size() && i < 5; ++i) {
    out << "  " << str_or(units[i], "label", "?") << ' ' << truncate_for_display(str_or(units[i], "text", ""), 60)
        << '\n';
  }
  if (units.size() > 5) out << "  …还有 " << units.size() - 5 << " 个（用 --json 看全部）\n";
}

void render_diff(const json& env, std::ostream& out) {
  // changedUnits is printed as compact JSON, so a missing summary shows null 处.
  out << "变化：" << as_json(member(env, "summary"), "changedUnits") << " 处\n";
  for (const json& change : list_or_empty(env, "changes")) {
    out << "  [" << str_or(change, "kind", "?") << "] " << str_or(change, "label", "?") << '\n';
    out << "    - " << truncate_for_display(str_or(change, "before", ""), 70) << '\n';
    out << "    + " << truncate_for_display(str_or(change, "after", ""), 70) << '\n';
  }
}

void render_archive_list(const json& env, std::ostream& out) {
  out << "共 " << as_json(env, "count") << " 条\n";
  const json& entries = list_or_empty(env, "entries");
  // Only the first 50 entries get a line, with no note for the rest. count is printed as given,
  // not taken from the entries.
  for (std::size_t i = 0; i < entries.size() && i < 50; ++i) {
    out << "  " << left(str_or(entries[i], "format", "?"), 10) << ' ' << right(as_json(entries[i], "bytes"), 10)
        << "  " << str_or(entries[i], "path", "?") << '\n';
  }
}

void render_agents(const json& env, std::ostream& out) {
  for (const json& agent : list_or_empty(env, "agents")) {
    out << left(str_or(agent, "id", "?"), 10) << ' ' << left(str_or(agent, "label", "?"), 14) << ' '
        << (is_true(agent, "installed") ? "已安装" : "未安装") << '\n';
    out << std::string(11, ' ') << "权限：" << str_or(agent, "permissionNote", "") << '\n';
  }
}

void render_dispatch(const json& env, std::ostream& out) {
  out << "agent：" << str_or(env, "label", "?") << "（" << str_or(env, "agent", "?") << "）\n";
  out << "权限：" << str_or(env, "permissionNote", "") << '\n';
  out << "工作目录：" << str_or(env, "cwd", "") << '\n';
  std::string command;
  const json& cmd = member(env, "command");
  if (cmd.is_array()) {
    for (const json& part : cmd) {
      if (!part.is_string()) continue;
      if (!command.empty()) command += ' ';
      command += shorten_command_arg(part.get<std::string>());
    }
  }
  out << "命令：" << command << '\n';
  // A non-null exitCode or durationMs means the agent ran. Both null or absent is a dry run, which
  // stops before the result lines.
  const bool ran = !member(env, "exitCode").is_null() || !member(env, "durationMs").is_null();
  if (!ran) {
    out << "（dry-run，什么都没跑）\n";
    return;
  }
  out << "退出码 " << as_json(env, "exitCode") << "，耗时 " << as_json(env, "durationMs") << " ms"
      << (is_true(env, "timedOut") ? "，已超时被终止" : "") << '\n';
  out << (is_true(env, "outputExists") ? "✅ 产物已生成：" : "❌ 产物没生成：") << str_or(env, "output", "?") << '\n';
}

void render_audit(const json& env, std::ostream& out) {
  // output is an object here; the written path is its path member.
  out << "已写出：" << str_or(member(env, "output"), "path", "?") << '\n';
  out << "修订 " << list_or_empty(env, "applied").size() << " 处，作者 " << str_or(env, "author", "?") << '\n';
  out << "回滚：" << str_or(env, "rollback", "") << '\n';
}

void render_failure(const json& env, std::ostream& out, std::ostream& err) {
  const json& error = member(env, "error");
  const std::string cls = str_or(error, "class", "internal");
  // Any class other than refused or input, including a missing one, reads as an internal error.
  const char* word = cls == "refused" ? "已拒绝" : cls == "input" ? "输入错误" : "内部错误";
  out << word << "（" << str_or(error, "code", "?") << "）：" << str_or(error, "message", "") << '\n';
  // Details go to err as compact JSON. render_text escapes that stream as well, which catches the
  // C1 controls that JSON leaves raw.
  if (error.is_object() && error.contains("details")) err << "详情：" << to_compact_json(error["details"]) << '\n';
}

}  // namespace

// Only line feeds are replaced; a carriage return survives here and is escaped later by
// render_text. With 61 scalars and limit 60, the first 59 plus … are kept, 60 in all. A non-empty
// text with limit 0 gives just ….
std::string truncate_for_display(std::string_view text, std::size_t limit) {
  std::string one_line(text);
  for (char& c : one_line) {
    if (c == '\n') c = ' ';
  }
  if (utf8::count_scalars(one_line) <= limit) return one_line;
  std::string cut(utf8::take_scalars(one_line, limit == 0 ? 0 : limit - 1));
  cut += "…";
  return cut;
}

// Measured in bytes, not scalars: 21 Chinese characters are 63 bytes and get the placeholder.
std::string shorten_command_arg(std::string_view text) {
  if (text.size() <= 60) return std::string(text);
  return "<提示词，见 --json 的 prompt>";
}

namespace {

// ok is checked before action_id is looked at, so a failure never falls back to JSON.
void render_lines(const json& env, std::ostream& out, std::ostream& err) {
  if (!is_true(env, "ok")) {
    render_failure(env, out, err);
    return;
  }
  const std::string id = str_or(env, "action_id", "");
  const json& action = member(env, "action_id");
  // A non-string action_id and an unknown one both print the whole envelope as pretty JSON, or {}
  // when to_pretty_json gives no value.
  if (!action.is_string()) {
    out << to_pretty_json(env).value_or("{}") << '\n';
  } else if (id == "document.formats") {
    render_formats(env, out);
  } else if (id == "__local.actions") {
    render_actions(env, out);
  } else if (id == "document.inspect" || id == "document.verify") {
    render_snapshot(env, out);
  } else if (id == "document.diff") {
    render_diff(env, out);
  } else if (id == "archive.list") {
    render_archive_list(env, out);
  } else if (id == "archive.extract") {
    out << "解出 " << as_json(env, "written") << " 个文件\n";
  } else if (id == "agent.catalog") {
    render_agents(env, out);
  } else if (id == "agent.dispatch") {
    render_dispatch(env, out);
  } else if (id == "document.apply-track-changes") {
    render_audit(env, out);
  } else {
    out << to_pretty_json(env).value_or("{}") << '\n';
  }
}

}  // namespace

// The lines are made first and escaped as a whole: every text in them may come from a document,
// an archive or a message that quotes one.
void render_text(const json& env, std::ostream& out, std::ostream& err) {
  // Buffering both streams lets the escape cover every line, labels included, while out and err
  // stay apart.
  std::ostringstream out_lines;
  std::ostringstream err_lines;
  render_lines(env, out_lines, err_lines);
  out << escape_terminal_controls(out_lines.view());
  err << escape_terminal_controls(err_lines.view());
}

}  // namespace tovalen::cli
