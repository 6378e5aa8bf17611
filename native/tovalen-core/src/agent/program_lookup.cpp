/*
 * Finds a program file along a search path under POSIX or Windows rules. The path text is split
 * into entries, the name is joined to each, and candidates are tried through a caller-given check,
 * returning the first match in path order. Windows rules add quoted entries, both slash kinds as
 * separators, and PATHEXT extensions. find_on_path applies the POSIX rules to PATH with an
 * executable-file check.
 */
#include "agent/program_lookup.h"

#include "lib/utf8.h"
#include "platform/file_ops.h"
#include "platform/process.h"

namespace tovalen {
namespace {

constexpr std::string_view kDefaultPathext = ".COM;.EXE;.BAT;.CMD";

// An empty entry gives the bare name. A separator is added only when the entry doesn't already end
// in one: "C:\bin\" and "x" give "C:\bin\x".
std::string join_entry(std::string_view dir, std::string_view name, const ProgramSearchRules& rules) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (rules.dir_separators.find(out.back()) == std::string::npos) out.push_back(rules.dir_separators.front());
  out.append(name);
  return out;
}

// Only the part after the last separator is judged for an extension, so "a.b/prog" counts as
// having none.
std::string_view last_component(std::string_view name, const ProgramSearchRules& rules) {
  const std::size_t cut = name.find_last_of(rules.dir_separators);
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

}  // namespace

// Splits on ';', drops empty pieces and lowercases ASCII letters: ".COM;;.Exe" gives ".com" and
// ".exe". The <= bound lets a final piece be read; end + 1 then passes the size and stops the
// loop.
std::vector<std::string> pathext_extensions(const std::optional<std::string>& pathext) {
  const std::string_view text = pathext ? std::string_view(*pathext) : kDefaultPathext;
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string piece(text.substr(pos, end - pos));
    if (!piece.empty()) {
      for (char& c : piece) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      out.push_back(std::move(piece));
    }
    pos = end + 1;
  }
  return out;
}

ProgramSearchRules windows_search_rules(const std::optional<std::string>& pathext) {
  // A PATHEXT that is not valid UTF-8 falls back to the four defaults.
  const bool usable = pathext && utf8::is_valid(*pathext);
  return ProgramSearchRules{';', true, "\\/", pathext_extensions(usable ? pathext : std::nullopt)};
}

ProgramSearchRules posix_search_rules() { return ProgramSearchRules{':', false, "/", {}}; }

// Quotes toggle a state and are dropped, so "\"C:\a;b\";D:" gives "C:\a;b" and "D:". An empty path
// still yields one empty entry, and a trailing separator yields a trailing empty one.
std::vector<std::string> split_search_path(std::string_view path, const ProgramSearchRules& rules) {
  std::vector<std::string> entries;
  std::string current;
  bool quoted = false;
  for (char c : path) {
    if (rules.quoted_entries && c == '"') {
      quoted = !quoted;
    } else if (c == rules.list_separator && !quoted) {
      entries.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  entries.push_back(std::move(current));
  return entries;
}

// A leading dot is no extension: ".bashrc" has none, "a.b" has one. ".." is excluded explicitly
// because rfind would find its second dot.
bool has_extension(std::string_view file_name) {
  if (file_name == "..") return false;
  const std::size_t dot = file_name.rfind('.');
  return dot != std::string_view::npos && dot != 0;
}

// An absent path finds nothing. In each entry, a name with an extension is tried as is first. Then
// comes each rule extension appended, and then the bare name.
std::optional<std::string> find_program(std::string_view name, const std::optional<std::string>& path,
                                        const ProgramSearchRules& rules,
                                        const std::function<bool(const std::string&)>& is_program_file) {
  if (!path) return std::nullopt;
  const bool named_with_extension = has_extension(last_component(name, rules));
  for (const std::string& dir : split_search_path(*path, rules)) {
    const std::string candidate = join_entry(dir, name, rules);
    if (named_with_extension && is_program_file(candidate)) return candidate;
    for (const std::string& ext : rules.extensions) {
      std::string with_ext = candidate + ext;
      if (is_program_file(with_ext)) return with_ext;
    }
    if (is_program_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_on_path(std::string_view name) {
  return find_program(name, platform::environment_variable("PATH"), posix_search_rules(),
                      [](const std::string& candidate) { return platform::is_executable_file(candidate); });
}

}  // namespace tovalen
