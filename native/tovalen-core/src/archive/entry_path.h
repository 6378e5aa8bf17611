// Entry names of an archive as paths below an extraction folder, and lexical path clean-up.
// Pure text rules: nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovalen {

enum class EntryPathVerdict {
  Inside,   // the components name a place below the folder
  Escapes,  // a root, a drive prefix ("C:") or a ".." component
  NoName,   // nothing but "." and separators (or the empty name)
};

struct EntryPath {
  EntryPathVerdict verdict = EntryPathVerdict::NoName;
  std::vector<std::string> components;  // normal components, only when Inside
};

// "\" counts as "/"; empty and "." components are skipped. A leading separator, a first
// component that starts with an ASCII letter and ":" (as Windows reads "C:x" and "C:\x"), or
// any ".." anywhere (even "a/../b") makes the name Escapes.
EntryPath split_entry_name(std::string_view name);

// True when the stored name ends in "/" or "\".
bool names_directory(std::string_view name);

// The place a name stands for, as extraction reads it: "\" as "/", empty and "." components
// dropped, the others joined with "/", and a leading separator kept as one leading "/". Two
// names with the same key are written to one path ("d/e" and "d\e", "c" and "./c", "f/g" and
// "f//g"). ".." and drive prefixes are kept as they stand.
std::string entry_path_key(std::string_view name);

// "." components dropped; ".." removes the component before it, and stays when there is none
// or when that component is itself ".."; "/.." is "/"; the empty result is ".".
std::string normalize_path_lexically(std::string_view path);

}  // namespace tovalen
