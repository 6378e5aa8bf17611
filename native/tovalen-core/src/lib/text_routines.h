// Small text routines shared by several actions.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tovalen {

// "unix:" and the whole seconds since 1970 of the system clock (0 before 1970).
std::string unix_stamp();
std::string unix_stamp_at(std::chrono::system_clock::time_point now);

// "&" "<" ">" and the double quote escaped, in that order; the apostrophe stays.
std::string escape_html(std::string_view text);

}  // namespace tovalen
