// The page's calls to the host: one POST per call to ipc://localhost/<command>, from the
// page's own origin, carrying the per-launch key. Anything else is refused before it runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "page_serving.h"
#include "shared_file.h"

namespace tovalen::webview {

inline constexpr std::string_view kInvokeKeyHeader = "Tovalen-Invoke-Key";

enum class IpcRefusal { None, NotPost, ForeignOrigin, WrongKey };

// Origin must be the page's origin exactly: a sandboxed frame (the HTML preview) sends "null",
// another scheme its own origin. The key must equal the launch's key.
IpcRefusal check_ipc_request(std::string_view method, std::optional<std::string_view> origin,
                             std::optional<std::string_view> key, std::string_view expected_key);

// The command named by the request path ("/plugin%3Adialog%7Copen" → "plugin:dialog|open");
// none for an empty name.
std::optional<std::string> ipc_command_name(std::string_view request_path);

// A raw byte body is sent as application/octet-stream; everything else is the JSON argument
// object.
bool is_byte_payload(std::optional<std::string_view> content_type);

// The answer to one call.
struct CallAnswer {
  enum Kind { Json, Bytes, Reject } kind = Json;
  std::string data;   // JSON text, bytes, or the rejection text
  SharedFile shared;  // instead of `data`: a large JSON text or bytes in a sealed memory file
};

// 200 with the JSON text or the bytes; 400 with the rejection text as a JSON string. The body
// is moved out of the answer.
ServedResponse ipc_answer_response(CallAnswer answer);

// The ticket under which the page's bridge takes this call's answer as a shared file
// (shared_answer_protocol.h): the header's value when it is one (kTicketLength lowercase
// hexadecimal digits); none when the bridge cannot take shared answers.
std::optional<std::string> shared_answer_ticket(std::optional<std::string_view> header);

// 200 naming a shared answer: {"ticket", "kind": "json"|"bytes", "size"} as kTicketType.
ServedResponse shared_answer_ticket_response(std::string_view ticket, CallAnswer::Kind kind, std::size_t size);

// 403 with a short reason; readable by any frame, since a refusal carries nothing.
ServedResponse ipc_refusal_response(IpcRefusal refusal);

// A rejection text written as a JSON string (invalid UTF-8 bytes replaced by U+FFFD).
std::string json_string(std::string_view text);

}  // namespace tovalen::webview
