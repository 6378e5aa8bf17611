// The one entry of the page's calls to the host's own commands. The window layer calls it on
// its main loop for every call, in arrival order.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "desktop/call.h"
#include "desktop/desktop_state.h"

namespace tovalen::desktop {

// The nine commands, in the order in which names are matched.
inline constexpr std::array<std::string_view, 9> DESKTOP_COMMANDS{
    "tovalen_call",          "ai_settings_get", "ai_settings_set", "tovalen_actions", "initial_file",
    "next_available_output", "read_file_bytes", "kv_get",          "kv_set",
};

// Runs the command named exactly (same bytes, case-sensitive) and answers through `reply`:
// tovalen_call and read_file_bytes later from a thread per call, kv_get and kv_set later from
// the annotation store's lane (one thread, in arrival order), the others before returning.
// False for any other name, with `reply` neither invoked nor moved from (it is taken by rvalue
// reference for that reason): the caller then rejects the call with command_not_found_text.
bool desktop_invoke_handler(DesktopState& state, std::string_view command, CallPayload payload, Reply&& reply);

// "Command {command} not found"
std::string command_not_found_text(std::string_view command);

}  // namespace tovalen::desktop
