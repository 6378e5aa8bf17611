/*
 * Checks and packages the page's IPC over HTTP. check_ipc_request vets method, origin and launch
 * key, and ipc_command_name and is_byte_payload read the command and the payload kind. The
 * response builders turn a CallAnswer, a shared-answer ticket or a refusal into a ServedResponse.
 * Answers and tickets allow only the page origin; refusals use status 403.
 */
#include "ipc_request.h"

#include <nlohmann/json.hpp>

#include "invoke_key.h"
#include "origins.h"
#include "percent_encoding.h"
#include "shared_answer_protocol.h"

namespace tovalen::webview {

IpcRefusal check_ipc_request(std::string_view method, std::optional<std::string_view> origin,
                             std::optional<std::string_view> key, std::string_view expected_key) {
  // Checked in this order, so a GET from another origin reports NotPost.
  if (method != "POST") return IpcRefusal::NotPost;
  if (!origin || *origin != kPageOrigin) return IpcRefusal::ForeignOrigin;
  // An empty expected key refuses every call instead of matching an empty given key.
  if (!key || expected_key.empty() || !same_key(*key, expected_key)) return IpcRefusal::WrongKey;
  return IpcRefusal::None;
}

std::optional<std::string> ipc_command_name(std::string_view request_path) {
  // Only one leading '/' is dropped; "/plugin%3Adialog%7Copen" decodes to "plugin:dialog|open".
  if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  std::string name = percent_decode_utf8_lossy(request_path);
  if (name.empty()) return std::nullopt;
  return name;
}

bool is_byte_payload(std::optional<std::string_view> content_type) {
  // A prefix match, so parameters after the type still mark a bytes payload.
  return content_type && content_type->starts_with("application/octet-stream");
}

std::string json_string(std::string_view text) {
  // Any text becomes a quoted JSON string; invalid UTF-8 is replaced instead of throwing.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ServedResponse ipc_answer_response(CallAnswer answer) {
  ServedResponse response;
  switch (answer.kind) {
    case CallAnswer::Json:
      response.headers.emplace_back("Content-Type", "application/json");
      response.body = std::move(answer.data);
      break;
    case CallAnswer::Bytes:
      response.headers.emplace_back("Content-Type", "application/octet-stream");
      response.body = std::move(answer.data);
      break;
    // Status 400 with the text as a JSON string: "Command x not found" becomes "\"Command x not
    // found\"".
    case CallAnswer::Reject:
      response.status = 400;
      response.headers.emplace_back("Content-Type", "application/json");
      response.body = json_string(answer.data);
      break;
  }
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kPageOrigin));
  return response;
}

std::optional<std::string> shared_answer_ticket(std::optional<std::string_view> header) {
  // Only exactly kTicketLength lower-case hex digits pass; upper-case digits are refused.
  if (!header || header->size() != shared_answer::kTicketLength ||
      header->find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(*header);
}

ServedResponse shared_answer_ticket_response(std::string_view ticket, CallAnswer::Kind kind, std::size_t size) {
  ServedResponse response;
  response.headers = {{"Content-Type", std::string(shared_answer::kTicketType)},
                      {"Access-Control-Allow-Origin", std::string(kPageOrigin)}};
  response.body = nlohmann::json{{"ticket", std::string(ticket)},
                                 {"kind", kind == CallAnswer::Bytes ? "bytes" : "json"},
                                 {"size", size}}
                      .dump();
  return response;
}

ServedResponse ipc_refusal_response(IpcRefusal refusal) {
  ServedResponse response;
  response.status = 403;
  response.headers = {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"}};
  switch (refusal) {
    case IpcRefusal::NotPost:
      response.body = json_string("page calls are POST requests");
      break;
    case IpcRefusal::ForeignOrigin:
      response.body = json_string("page calls are accepted from the page's own origin only");
      break;
    case IpcRefusal::WrongKey:
    // None shares the key text, so every value still yields a body.
    case IpcRefusal::None:
      response.body = json_string("page call without the launch's key");
      break;
  }
  return response;
}

}  // namespace tovalen::webview
