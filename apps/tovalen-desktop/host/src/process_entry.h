// The process entry: the first argument alone chooses the console face or the desktop face.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen::host {

inline constexpr std::array<std::string_view, 15> CLI_WORDS{
    "inspect", "diff", "verify", "formats", "actions", "archive", "apply", "agents",
    "send",    "call", "help", "--help",  "-h",      "--version", "-V",
};

enum class Face { Console, Desktop };

// Exact, case-sensitive match of the first argument (after the program path).
Face choose_face(const std::vector<std::string>& args);

// True when every argument, the program path included, is valid UTF-8.
bool arguments_are_unicode(const std::vector<std::string>& args);

// Runs the whole process and returns its exit code.
int process_main(int argc, char** argv);

}  // namespace tovalen::host
