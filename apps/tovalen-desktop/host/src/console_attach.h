// Attaching a console run to the terminal it was started from. Standard streams that the
// caller redirected are never replaced; only missing ones (closed descriptors 0, 1, 2) are
// reopened on the controlling terminal.
#pragma once

namespace tovalen::host {

enum class StdStream { Input = 0, Output = 1, Error = 2 };

// True when the process has a controlling terminal to attach to.
bool attach_parent_console();

// Reopens one missing standard stream on the controlling terminal; failures are ignored.
void attach_console_handle(StdStream stream);

// Whether standard output is a terminal.
bool stdout_is_terminal();

}  // namespace tovalen::host
