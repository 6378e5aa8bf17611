// Where an agent program would be started from: a search of PATH, kept as a pure function of
// its inputs so that the Windows rules (";" lists, quoted entries, PATHEXT) and the POSIX rules
// (":" lists, no extensions) are the same code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen {

struct ProgramSearchRules {
  char list_separator = ':';     // between PATH entries
  bool quoted_entries = false;   // a double quote switches quoting on and off and is dropped
  std::string dir_separators = "/";  // the first one joins an entry and a name
  std::vector<std::string> extensions;  // lower-case, tried in order after the name itself
};

// Windows: ";" lists with quoting, "\" joins, extensions from PATHEXT (`pathext` none when
// unset or not valid Unicode, which gives ".COM;.EXE;.BAT;.CMD").
ProgramSearchRules windows_search_rules(const std::optional<std::string>& pathext);

// POSIX: ":" lists, "/" joins, no extensions.
ProgramSearchRules posix_search_rules();

// PATHEXT split at ";", empty items dropped, A-Z lower-cased.
std::vector<std::string> pathext_extensions(const std::optional<std::string>& pathext);

// PATH entries in order, exactly as written (an empty entry stays, as the empty directory).
std::vector<std::string> split_search_path(std::string_view path, const ProgramSearchRules& rules);

// True when a file name has an extension: a dot that is not its first character; ".." has none.
bool has_extension(std::string_view file_name);

// The first hit of the search, the joined path itself (not made absolute): per entry, the name
// when it has an extension, else the name with each extension, else the bare name. None when
// `path` is unset or nothing is found. `is_program_file` decides what counts as a hit.
std::optional<std::string> find_program(std::string_view name, const std::optional<std::string>& path,
                                        const ProgramSearchRules& rules,
                                        const std::function<bool(const std::string&)>& is_program_file);

// find_program over this process's PATH with the POSIX rules; a hit is an executable regular
// file (links followed).
std::optional<std::string> find_on_path(std::string_view name);

}  // namespace tovalen
