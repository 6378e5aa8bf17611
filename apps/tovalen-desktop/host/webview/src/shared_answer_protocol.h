// How a large answer reaches the page: as a sealed memory file whose pages the page's process
// maps, instead of through the request's stream (which WebKit reads 8 KiB at a time and
// forwards to the page's process message by message: some 20 MB/s, while the window stops
// drawing). Header-only, shared by the window library and the web-process extension.
//
// 1. The page's bridge finds kTakeFunction on its window (only the top frame of the page's
//    origin gets it). For each call it makes a fresh ticket (kTicketLength lowercase
//    hexadecimal digits from the system's random source), asks for that call's answer with
//    kTakeFunction(ticket, done) and then sends the call with kAcceptHeader: <ticket>.
// 2. The window answers such a call with a large answer by sending the memory file to the
//    page's process in the user message kMessageName, parameters (ticket, file handle), and
//    then finishes the call's request with kTicketType and the body
//    {"ticket": "...", "kind": "json"|"bytes", "size": N}.
// 3. The extension accepts the file only for a ticket the current document asked for (else it
//    closes it at once) and calls done(ArrayBuffer) with a copy of the file; the bridge waits
//    for both the response and the buffer. A call answered through its response withdraws its
//    request with kTakeFunction(ticket, null).
#pragma once

#include <cstddef>
#include <string_view>

namespace tovalen::webview::shared_answer {

inline constexpr std::string_view kAcceptHeader = "Tovalen-Shared-Answers";
inline constexpr std::size_t kTicketLength = 32;
inline constexpr std::string_view kTicketType = "application/vnd.tovalen.shared-answer+json";
inline constexpr const char* kMessageName = "tovalen-shared-answer";
inline constexpr const char* kMessageFormat = "(sh)";
inline constexpr const char* kTakeFunction = "__TOVALEN_TAKE_SHARED_ANSWER__";

}  // namespace tovalen::webview::shared_answer
