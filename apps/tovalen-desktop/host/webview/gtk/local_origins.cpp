#include "local_origins.h"

#include <string.h>

#include <algorithm>
#include <optional>
#include <string>

#include "allow_list.h"
#include "bounded_stream.h"
#include "embedded_pictures.h"
#include "framework_services.h"
#include "ipc_request.h"
#include "local_file_path.h"
#include "local_file_response.h"
#include "origins.h"
#include "page_call.h"
#include "page_serving.h"
#include "page_stop.h"
#include "picture_header.h"
#include "platform/local_file.h"
#include "preview_budget.h"
#include "preview_call.h"
#include "shared_answer_protocol.h"
#include "text_charset.h"

namespace tovalen::webview {
namespace {

// Host, still percent-encoded path and query of a request address.
struct Address {
  std::string host;
  std::string path;
  std::string query;
};

std::optional<Address> address_of(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return std::nullopt;
  Address address{g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "", g_uri_get_path(uri),
                  g_uri_get_query(uri) != nullptr ? g_uri_get_query(uri) : ""};
  g_uri_unref(uri);
  return address;
}

std::optional<std::string_view> header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

ServedResponse plain(int status, std::string text) {
  ServedResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  response.body = std::move(text);
  return response;
}

// Overwrites a buffer that may have held the API key (the body of ai_settings_set carries it).
void wipe_text(std::string& text) {
  explicit_bzero(text.data(), text.capacity());
  text.clear();
}

// The request's body, in a buffer the caller wipes once the call is handed on; a buffer
// outgrown on the way, and the chunk it was read through, are wiped here.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char chunk[16384];
  for (;;) {
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    const auto size = static_cast<std::size_t>(n);
    if (body.size() + size > body.capacity()) {
      std::string larger;
      larger.reserve(std::max(body.capacity() * 2, body.size() + size));
      larger.append(body);
      wipe_text(body);
      body.swap(larger);
    }
    body.append(chunk, size);
  }
  explicit_bzero(chunk, sizeof chunk);
  g_object_unref(stream);
  return body;
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const DesktopApp& app = *static_cast<DesktopApp*>(data);
  const std::optional<Address> address = address_of(request);
  if (!address || address->host != kOriginHost) return finish_request(request, plain(404, "not found"));
  finish_request(request, serve_page_request(*app.context->assets, app.context->content_security_policy, address->path));
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  const std::optional<Address> address = address_of(request);
  IpcRefusal refusal = check_ipc_request(webkit_uri_scheme_request_get_http_method(request),
                                         header(request, "Origin"), header(request, kInvokeKeyHeader.data()),
                                         app.invoke_key);
  if (refusal == IpcRefusal::None && webkit_uri_scheme_request_get_web_view(request) != app.view) {
    refusal = IpcRefusal::ForeignOrigin;
  }
  if (refusal != IpcRefusal::None) return finish_request(request, ipc_refusal_response(refusal));

  const std::optional<std::string> command = address && address->host == kOriginHost
                                                 ? ipc_command_name(address->path)
                                                 : std::nullopt;
  if (!command) return finish_request(request, plain(404, "no command named"));
  TovalenPageCall* call = new_page_call(request, app.view, shared_answer_ticket(header(request, shared_answer::kAcceptHeader.data())));
  std::string body = read_body(request);
  const bool bytes = is_byte_payload(header(request, "Content-Type"));
  if (std::optional<std::string> previewed = previewed_path(*command, bytes, body)) app.previewed = std::move(previewed);

  if (*command == kPicturesRefusedCommand) return answer_page_call(call, pictures_refused_answer(app.previews, body));

  if (is_framework_command(*command)) {
    FrameworkServices services{*app.dialogs, *app.opener};
    return serve_framework_call(*app.context, services, app.context->window.label, true, *command,
                                CallPayload{bytes, body}, [call](CallAnswer answer) {
                                  answer_page_call(call, std::move(answer));
                                });
  }
  const TovalenDesktopHost& host = *app.host;
  const int taken = host.invoke(host.user, command->data(), command->size(),
                                bytes ? TOVALEN_PAYLOAD_BYTES : TOVALEN_PAYLOAD_JSON, body.data(), body.size(), call);
  wipe_text(body);  // the host has read its own copy
  if (taken == 0) answer_page_call(call, CallAnswer{CallAnswer::Reject, "Command " + *command + " not found", {}});
}

std::string mime_type_of(const std::string& path) {
  gboolean uncertain = FALSE;
  gchar* content_type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  gchar* mime = g_content_type_get_mime_type(content_type);
  std::string type = mime != nullptr ? mime : "application/octet-stream";
  g_free(mime);
  g_free(content_type);
  return type;
}

// Why a preview is refused an answer, as the text of the refusal.
std::string refusal_text(PreviewRefusal refusal, const PictureHeader& picture) {
  switch (refusal) {
    case PreviewRefusal::TooManyBytes:
      return "more than a preview may load in all (" + std::to_string(kPreviewBytes >> 20) + " MiB)";
    case PreviewRefusal::AnswerTooLarge:
      return "a file larger than a preview loads beside its first (" + std::to_string(kPreviewAnswerBytes >> 20) + " MiB)";
    case PreviewRefusal::TextTooLarge:
      return "a text larger than a preview lays out (" + std::to_string(kPreviewTextBytes >> 20) + " MiB)";
    case PreviewRefusal::PictureTooLarge:
      return "a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + " pixels" +
             (picture.frames > 1 ? " in " + std::to_string(picture.frames) + " frames" : "") +
             ", more than a preview decodes (" + std::to_string(kPreviewPictureArea) + ")";
    case PreviewRefusal::PicturesTooLarge:
      return "more pictures than a preview decodes in all (" + std::to_string(kPreviewPicturesArea) + " pixels)";
    case PreviewRefusal::TooManyPictures:
      return "more pictures than a preview loads (" + std::to_string(kPreviewPictures) + ")";
    case PreviewRefusal::PictureUnmeasured:
      return "a picture whose size its header does not tell";
    case PreviewRefusal::None:
      break;
  }
  return {};
}

// Texts whose data: pictures are served under addresses of their own: pages and style sheets.
bool embeds_pictures(std::string_view mime) {
  return mime == "text/html" || mime == "application/xhtml+xml" || mime == "text/css";
}

// The index of the embedded picture a query names ("tovalen-embedded=3"), if it names one.
std::optional<std::size_t> embedded_index(std::string_view query) {
  if (!query.starts_with(kEmbeddedQuery)) return std::nullopt;
  query.remove_prefix(kEmbeddedQuery.size());
  if (query.empty() || query.size() > 9 || query.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(std::string(query)));
}

// The request's address without its query: the text's own address.
std::string address_without_query(WebKitURISchemeRequest* request) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  return uri.substr(0, uri.find_first_of("?#"));
}

// A type as a data: URL declares it, when it is one a header may carry.
std::string declared_type(const std::string& type) {
  const bool plain = !type.empty() && type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-./") == std::string::npos;
  return plain ? type : "application/octet-stream";
}

// Answers a text's embedded picture from the text scanned last (scanned again when it is
// another): measured and charged to the preview as any picture.
void serve_embedded_picture(WebKitURISchemeRequest* request, DesktopApp& app, const LocalFileAddress& named,
                            platform::OpenedLocalFile& file, std::size_t index, LocalFileAnswer answer) {
  if (app.scanned.path != named.path || app.scanned.size != file.size) {
    app.scanned = ScannedText{named.path, file.size, platform::read_bytes_at(file.fd, 0, static_cast<std::size_t>(file.size)), {}};
    app.scanned.pictures = find_embedded_pictures(app.scanned.text);
  }
  if (index >= app.scanned.pictures.size()) return finish_request(request, plain(404, "no such embedded picture"));
  const EmbeddedPicture& embedded = app.scanned.pictures[index];
  std::string bytes = embedded_picture_bytes(app.scanned.text, embedded);
  const PictureHeader picture = read_picture_header([&bytes](std::uint64_t offset, std::size_t count) {
    return offset >= bytes.size() ? std::string() : bytes.substr(static_cast<std::size_t>(offset), count);
  });
  const PreviewRefusal refusal =
      app.previews.charge(named.preview, PreviewAnswer{webkit_uri_scheme_request_get_uri(request), bytes.size(), false,
                                                       picture.is_picture(), picture.measured, picture.decoded_pixels()});
  if (refusal != PreviewRefusal::None) return finish_request(request, plain(404, refusal_text(refusal, picture)));
  for (auto& [name, value] : answer.headers) {
    if (name == "Content-Type") value = declared_type(embedded.type);
  }
  finish_request(request, ServedResponse{200, std::move(answer.headers), std::move(bytes)});
}

// Answers a whole page or style sheet with its data: pictures rewritten to addresses of their
// own; false when it has none, to be streamed as it is.
bool serve_text_embedding_pictures(WebKitURISchemeRequest* request, DesktopApp& app, const LocalFileAddress& named,
                                   platform::OpenedLocalFile& file, const LocalFileAnswer& answer) {
  ScannedText scanned{named.path, file.size, platform::read_bytes_at(file.fd, 0, static_cast<std::size_t>(file.size)), {}};
  scanned.pictures = find_embedded_pictures(scanned.text);
  if (scanned.pictures.empty()) return false;
  std::string text = rewrite_embedded_pictures(scanned.text, scanned.pictures,
                                               address_without_query(request) + "?" + std::string(kEmbeddedQuery));
  app.scanned = std::move(scanned);
  const PreviewRefusal refusal =
      app.previews.charge(named.preview, PreviewAnswer{webkit_uri_scheme_request_get_uri(request), text.size(), true});
  if (refusal != PreviewRefusal::None) {
    finish_request(request, plain(404, refusal_text(refusal, PictureHeader{})));
  } else {
    finish_request(request, ServedResponse{200, answer.headers, std::move(text)});
  }
  return true;
}

void on_local_file_request(WebKitURISchemeRequest* request, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  const std::optional<Address> address = address_of(request);
  if (!address || address->host != kOriginHost) return finish_request(request, plain(404, "not found"));
  const LocalFileAddress named = parse_local_file_address(address->path);
  if (named.status != 200) return finish_request(request, plain(named.status, named.error));
  const std::string& path = named.path;
  if (!path_in_scope(app.context->local_file_scope, path)) return finish_request(request, plain(403, "forbidden"));

  platform::OpenedLocalFile file = platform::open_regular_file(path);
  if (file.fd < 0) return finish_request(request, plain(file.status, file.error));
  const int fd = file.fd;
  const std::string mime = mime_type_of(path);
  const bool text = is_text_type(mime);
  const std::string leading =
      text ? platform::read_bytes_at(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(kCharsetSniffBytes, file.size))) : "";
  const std::string type = local_file_content_type(mime, leading, leading.size() == file.size);
  const LocalFileAnswer answer = answer_local_file(header(request, "Range"), file.size, type,
                                                   app.previews.scope_folder(named.preview, named.folder));
  if (answer.status != 200 && answer.status != 206) {
    return finish_request(request, ServedResponse{answer.status, answer.headers, answer.text});
  }
  // A page's or style sheet's data: pictures, as the text is served, and each under its address.
  if (embeds_pictures(mime) && answer.status == 200 && file.size <= kPreviewAnswerBytes) {
    if (const std::optional<std::size_t> index = embedded_index(address->query)) {
      return serve_embedded_picture(request, app, named, file, *index, answer);
    }
    if (serve_text_embedding_pictures(request, app, named, file, answer)) return;
  }
  // Whatever the name says, bytes the web view would decode as a picture are measured first
  // (from the bytes already read where they reach).
  const PictureHeader picture = read_picture_header([fd, &leading](std::uint64_t offset, std::size_t count) {
    return offset + count <= leading.size() ? leading.substr(offset, count) : platform::read_bytes_at(fd, offset, count);
  });
  const PreviewRefusal refusal =
      app.previews.charge(named.preview, PreviewAnswer{webkit_uri_scheme_request_get_uri(request), answer.length,
                                                       text, picture.is_picture(), picture.measured,
                                                       picture.decoded_pixels()});
  if (refusal != PreviewRefusal::None) return finish_request(request, plain(404, refusal_text(refusal, picture)));

  // Never more than the file reported at the open: a file that grows, or lies about its size,
  // cannot stream without end.
  GInputStream* stream = file_slice_stream_new(file.release(), answer.first, answer.length);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.length));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_local_origins(WebKitWebContext* web_context, DesktopApp& app) {
  webkit_web_context_register_uri_scheme(web_context, std::string(kPageScheme).c_str(), on_page_request, &app, nullptr);
  webkit_web_context_register_uri_scheme(web_context, std::string(kIpcScheme).c_str(), on_ipc_request, &app, nullptr);
  webkit_web_context_register_uri_scheme(web_context, std::string(kLocalFileScheme).c_str(), on_local_file_request,
                                         &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (std::string_view scheme : {kPageScheme, kIpcScheme, kLocalFileScheme}) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
}

}  // namespace tovalen::webview
