/*
 * Pure text rules for archive entry names. `split_entry_name` decides whether a name stays below
 * the extraction folder and gives its components. `names_directory` tests for a trailing
 * separator. `entry_path_key` builds the key under which names land on one path. `for_each_part`
 * is the shared splitter: it treats "/" and "\" alike and yields empty parts.
 */
#include "archive/entry_path.h"

#include "platform/path_text.h"

namespace tovalen {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Calls `visit` with each part of `name` split on "/" and "\" (empty parts included) until it
// answers false.
template <class Visit>
void for_each_part(std::string_view name, Visit visit) {
  std::size_t pos = 0;
  // Using `<=` makes a trailing separator yield one last empty part. For example, "a/" visits "a"
  // then "", and the empty name visits one empty part.
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = name.size();
    if (!visit(name.substr(pos, end - pos))) return;
    // When `end` equals the size, `pos` becomes size + 1 and the loop stops.
    pos = end + 1;
  }
}

}  // namespace

EntryPath split_entry_name(std::string_view name) {
  EntryPath out;
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
    out.verdict = EntryPathVerdict::Escapes;
    return out;
  }
  bool first = true;
  bool escapes = false;
  for_each_part(name, [&](std::string_view part) {
    // Windows reads "C:x" and "C:\x" as a drive prefix, wherever the name is extracted.
    const bool drive = first && part.size() >= 2 && is_ascii_letter(part[0]) && part[1] == ':';
    first = false;
    if (drive || part == "..") {
      escapes = true;
      return false;
    }
    if (!part.empty() && part != ".") out.components.emplace_back(part);
    return true;
  });
  if (escapes) {
    out.verdict = EntryPathVerdict::Escapes;
    // The components are cleared so that no part of an escaping name is returned.
    out.components.clear();
    return out;
  }
  // For example, "./" or "" has no components and gives NoName.
  out.verdict = out.components.empty() ? EntryPathVerdict::NoName : EntryPathVerdict::Inside;
  return out;
}

bool names_directory(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::string entry_path_key(std::string_view name) {
  std::string key;
  // The leading separator is kept as one "/" so that "/a" and "a" get different keys.
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) key.push_back('/');
  for_each_part(name, [&](std::string_view part) {
    if (part.empty() || part == ".") return true;
    // This skips adding "/" after the leading one. For example, "\\x//./y" becomes "/x/y".
    if (!key.empty() && key.back() != '/') key.push_back('/');
    key.append(part);
    return true;
  });
  return key;
}

std::string normalize_path_lexically(std::string_view path) { return platform::normalize_lexically(path); }

}  // namespace tovalen
