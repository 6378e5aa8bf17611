#include "local_origins.h"

#include <string.h>

#include <algorithm>
#include <memory>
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
#include "photo_copy.h"
#include "photo_decoding.h"
#include "picture_header.h"
#include "platform/local_file.h"
#include "preview_budget.h"
#include "preview_call.h"
#include "preview_folders.h"
#include "shared_answer_protocol.h"
#include "text_charset.h"
#include "web_font.h"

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

  if (*command == kLeftOutCommand) return answer_page_call(call, left_out_answer(app.previews, body));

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

// Why a preview is refused an answer, as the text of the refusal: the window shows it where the
// answer would be (a link clicked in the preview shows it in the panel).
std::string refusal_text(PreviewRefusal refusal, const PictureHeader& picture) {
  switch (refusal) {
    case PreviewRefusal::TooManyBytes:
      return "超过一次预览可加载的总量（" + std::to_string(kPreviewBytes >> 20) + " MB）";
    case PreviewRefusal::AnswerTooLarge:
      return "文件超过预览中网页所引用文件的上限（" + std::to_string(kPreviewAnswerBytes >> 20) + " MB）";
    case PreviewRefusal::TextTooLarge:
      return "文本超过预览可排版的上限（" + std::to_string(kPreviewTextBytes >> 20) + " MB）";
    case PreviewRefusal::PictureTooLarge:
      return "图片为 " + std::to_string(picture.width) + "×" + std::to_string(picture.height) + " 像素" +
             (picture.frames > 1 ? "、共 " + std::to_string(picture.frames) + " 帧" : "") + "，超过预览可解码的上限（" +
             std::to_string(kPreviewPictureArea) + " 像素）";
    case PreviewRefusal::PicturesTooLarge:
      return "图片合计超过预览可解码的上限（" + std::to_string(kPreviewPicturesArea) + " 像素）";
    case PreviewRefusal::TooManyPictures:
      return "图片数量超过预览可加载的上限（" + std::to_string(kPreviewPictures) + " 张）";
    case PreviewRefusal::PictureUnmeasured:
      return "图片的文件头未说明其尺寸";
    case PreviewRefusal::FontTooLarge:
      return "字体文件超过预览可解析的上限（" + std::to_string(kPreviewFontBytes >> 20) + " MB）";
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

// One local-file request while its file is opened and looked at on a worker thread: everything
// that touches the disk happens there, so that a file on a stalled share holds up its own answer
// and never the window.
struct LocalFileJob {
  DesktopApp* app;
  WebKitURISchemeRequest* request;  // a reference of our own
  std::string path;
  std::string preview;
  std::string folder_address;
  // Where the preview's files lie: its bound folder, or none yet (the preview's first answer).
  std::optional<PreviewFolders::Bound> bound;
  std::string relative;  // the path below the bound folder
  // Found on the worker.
  std::shared_ptr<const platform::PreviewFolder> opened_folder;  // the first answer's folder
  std::optional<platform::OpenedLocalFile> file;
  std::string mime;
  std::string leading;
  PictureHeader picture;
  bool font = false;  // the bytes are a font the web view would parse
  // A page or style sheet with data: pictures, asked for whole: its text as scanned (the one
  // scanned last, given to the worker, or scanned anew there) ...
  std::string query;
  std::string own_address;  // the request's address without its query
  bool ranged = false;
  std::shared_ptr<const ScannedText> scanned;
  // ... then either the text with its pictures rewritten to addresses of their own, or the
  // embedded picture asked for (missing when the text has no picture of that index).
  std::optional<std::string> rewritten;
  std::optional<std::string> embedded;
  std::string embedded_type;
  bool embedded_missing = false;
  // The screen's width in device pixels when the request came (0 before the window is shown),
  // and the copy served in place of a large photo, once decoded (nothing when it did not decode).
  std::uint64_t screen_width = 0;
  bool decoded = false;
  std::optional<std::string> copy;
  bool asked_as_picture = false;  // the request accepts pictures first, as the web view asks for one

  ~LocalFileJob() { g_object_unref(request); }
};

platform::OpenedLocalFile open_for(LocalFileJob& job) {
  if (job.preview.empty()) return platform::open_regular_file(job.path);
  if (job.bound) {
    // The file the user chose, asked for again (a reload), is the one it was.
    if (job.relative == job.bound->chosen) return job.bound->opened->open_chosen_file(job.relative);
    return job.bound->opened->open_file(job.relative);
  }
  // The file the panel shows: its folder is held from now on, and the file is the one the user
  // chose in it, wherever a link of that name leads.
  platform::OpenedLocalFile failed;
  job.opened_folder = platform::PreviewFolder::open(folder_of(job.path), failed.status, failed.error);
  if (job.opened_folder == nullptr) return failed;
  return job.opened_folder->open_chosen_file(job.path.substr(job.path.rfind('/') + 1));
}

void open_local_file(LocalFileJob& job) {
  job.file.emplace(open_for(job));
  if (job.file->fd < 0) return;
  const int fd = job.file->fd;
  job.mime = mime_type_of(job.path);
  const bool text = is_text_type(job.mime);
  job.leading = text ? platform::read_bytes_at(
                           fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(kCharsetSniffBytes, job.file->size)))
                     : "";
  // A page's or style sheet's data: pictures, as the text is served, and each under its address.
  if (embeds_pictures(job.mime) && !job.ranged && job.file->size <= kPreviewAnswerBytes) {
    std::shared_ptr<const ScannedText> scanned = job.scanned;
    if (scanned == nullptr || scanned->path != job.path || scanned->size != job.file->size) {
      auto fresh = std::make_shared<ScannedText>(
          ScannedText{job.path, job.file->size, platform::read_bytes_at(fd, 0, static_cast<std::size_t>(job.file->size)), {}});
      fresh->pictures = find_embedded_pictures(fresh->text);
      scanned = std::move(fresh);
    }
    job.scanned = scanned;
    if (const std::optional<std::size_t> index = embedded_index(job.query)) {
      if (*index < scanned->pictures.size()) {
        const EmbeddedPicture& picture = scanned->pictures[*index];
        job.embedded = embedded_picture_bytes(scanned->text, picture);
        job.embedded_type = declared_type(picture.type);
        const std::string& bytes = *job.embedded;
        job.picture = read_picture_header([&bytes](std::uint64_t offset, std::size_t count) {
          return offset >= bytes.size() ? std::string() : bytes.substr(static_cast<std::size_t>(offset), count);
        });
      } else {
        job.embedded_missing = true;
      }
      return;
    }
    if (!scanned->pictures.empty()) {
      job.rewritten = rewrite_embedded_pictures(scanned->text, scanned->pictures,
                                                job.own_address + "?" + std::string(kEmbeddedQuery));
      return;
    }
  }
  // Whatever the name says, bytes the web view would decode as a picture are measured first
  // (from the bytes already read where they reach).
  job.picture = read_picture_header([fd, &job](std::uint64_t offset, std::size_t count) {
    return offset + count <= job.leading.size() ? job.leading.substr(offset, count)
                                                : platform::read_bytes_at(fd, offset, count);
  });
  // And so are bytes it would parse as a font.
  job.font = !text && is_web_font(platform::read_bytes_at(fd, 0, kWebFontSignatureBytes));
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// `headers` with the header `name` (present in them) set to `value`.
Headers with_header(Headers headers, std::string_view name, std::string_view value) {
  for (auto& [held, set] : headers) {
    if (held == name) set = value;
  }
  return headers;
}

// The width of the screen showing the window, in device pixels; 0 before the window is shown.
std::uint64_t screen_width_of(WebKitWebView* view) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  if (window == nullptr) return 0;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
  if (monitor == nullptr) return 0;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return static_cast<std::uint64_t>(std::max(0, area.width * gdk_monitor_get_scale_factor(monitor)));
}

// Serves the answer of `job`, charged to its preview already: a large photo's copy (decoded
// first), an embedded picture, or the file from its descriptor.
void serve_charged(std::unique_ptr<LocalFileJob> job, const LocalFileAnswer& answer);

// Photos are decoded for previews on two threads of their own: a decoder holds some bytes for
// each pixel it decodes, and the threads that open and measure files answer meanwhile.
void decode_copy_then_serve(std::unique_ptr<LocalFileJob> job, LocalFileAnswer answer) {
  struct Decoding {
    std::unique_ptr<LocalFileJob> job;
    LocalFileAnswer answer;
  };
  static GThreadPool* const decoders = g_thread_pool_new([](gpointer data, gpointer) {
    auto* decoding = static_cast<Decoding*>(data);
    LocalFileJob& job = *decoding->job;
    // A file after a preview's first answer is at most kPreviewAnswerBytes (the budget refused it else).
    const std::string read = job.embedded ? std::string() : platform::read_bytes_at(job.file->fd, 0, job.file->size);
    job.copy = decode_photo_copy(job.embedded ? *job.embedded : read, job.screen_width);
    job.decoded = true;
    g_idle_add([](gpointer served) {
      std::unique_ptr<Decoding> done(static_cast<Decoding*>(served));
      serve_charged(std::move(done->job), done->answer);
      return G_SOURCE_REMOVE;
    }, decoding);
  }, nullptr, 2, FALSE, nullptr);
  g_thread_pool_push(decoders, new Decoding{std::move(job), std::move(answer)}, nullptr);
}

// Whether the picture of `job`, charged to its preview, is served as a copy the window decodes
// (photo_copy.h): a large photo a previewed page loads whole as a picture, from its folder or
// embedded in it. Never the file the panel shows, which its own viewer decodes, nor a part of a
// file, nor a photo a link in the preview leads to: the web view shows that one as a document,
// fitted to the frame.
bool copied(const LocalFileJob& job, const LocalFileAnswer& answer) {
  const bool shown_file = !job.embedded && job.bound && job.relative == job.bound->chosen;
  return !job.preview.empty() && job.bound && !shown_file && job.asked_as_picture && answer.status == 200 &&
         !job.decoded && served_as_copy(job.picture, job.screen_width);
}

// Answers a text's embedded picture, measured and charged to the preview as any picture, or the
// text with its pictures rewritten; false when the request is neither (`owned` is then kept).
bool answer_embedding(std::unique_ptr<LocalFileJob>& owned, const LocalFileAnswer& answer) {
  LocalFileJob& job = *owned;
  DesktopApp& app = *job.app;
  WebKitURISchemeRequest* request = job.request;
  if (job.scanned != nullptr) app.scanned = job.scanned;
  if (answer.status != 200) return false;
  if (job.embedded_missing) {
    finish_request(request, plain(404, "未找到网页中嵌入的这张图片"));
    return true;
  }
  if (job.embedded) {
    const PictureHeader& picture = job.picture;
    const PreviewRefusal refusal = app.previews.charge(
        job.preview, PreviewAnswer{webkit_uri_scheme_request_get_uri(request), job.embedded->size(), false,
                                   picture.is_picture(), picture.measured, picture.decoded_pixels()});
    if (refusal != PreviewRefusal::None) {
      finish_request(request, plain(404, refusal_text(refusal, picture)));
      return true;
    }
    serve_charged(std::move(owned), answer);
    return true;
  }
  if (job.rewritten) {
    const PreviewRefusal refusal = app.previews.charge(
        job.preview, PreviewAnswer{webkit_uri_scheme_request_get_uri(request), job.rewritten->size(), true});
    if (refusal != PreviewRefusal::None) {
      finish_request(request, plain(404, refusal_text(refusal, PictureHeader{})));
    } else {
      finish_request(request, ServedResponse{200, answer.headers, std::move(*job.rewritten)});
    }
    return true;
  }
  return false;
}

void answer_local_file_request(std::unique_ptr<LocalFileJob> owned) {
  LocalFileJob& job = *owned;
  DesktopApp& app = *job.app;
  WebKitURISchemeRequest* request = job.request;
  if (!job.preview.empty() && !job.bound) {
    PreviewFolders::Bound* bound = app.folders.find(job.preview);
    if (bound != nullptr && bound->opened == nullptr) {
      bound->opened = job.opened_folder;
      bound->unopened = job.opened_folder == nullptr;
    }
  }
  platform::OpenedLocalFile& file = *job.file;
  if (file.fd < 0) return finish_request(request, plain(file.status, file.error));
  const bool text = is_text_type(job.mime);
  const std::string type = local_file_content_type(job.mime, job.leading, job.leading.size() == file.size);
  const LocalFileAnswer answer = answer_local_file(header(request, "Range"), file.size, type,
                                                   app.previews.scope_folder(job.preview, job.folder_address));
  if (answer.status != 200 && answer.status != 206) {
    return finish_request(request, ServedResponse{answer.status, answer.headers, answer.text});
  }
  if (answer_embedding(owned, answer)) return;
  const PictureHeader& picture = job.picture;
  const PreviewRefusal refusal =
      app.previews.charge(job.preview, PreviewAnswer{webkit_uri_scheme_request_get_uri(request), answer.length,
                                                     text, picture.is_picture(), picture.measured,
                                                     picture.decoded_pixels(), job.font});
  if (refusal != PreviewRefusal::None) return finish_request(request, plain(404, refusal_text(refusal, picture)));
  serve_charged(std::move(owned), answer);
}

void serve_charged(std::unique_ptr<LocalFileJob> job, const LocalFileAnswer& answer) {
  if (copied(*job, answer)) return decode_copy_then_serve(std::move(job), answer);
  WebKitURISchemeRequest* request = job->request;
  if (job->copy) {
    return finish_request(request, ServedResponse{200, with_header(answer.headers, "Content-Type", kPhotoCopyType),
                                                  std::move(*job->copy)});
  }
  if (job->embedded) {
    return finish_request(request, ServedResponse{200, with_header(answer.headers, "Content-Type", job->embedded_type),
                                                  std::move(*job->embedded)});
  }
  platform::OpenedLocalFile& file = *job->file;
  const std::string type = local_file_content_type(job->mime, job->leading, job->leading.size() == file.size);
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

void on_local_file_request(WebKitURISchemeRequest* request, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  const std::optional<Address> address = address_of(request);
  if (!address || address->host != kOriginHost) return finish_request(request, plain(404, "未找到文件"));
  const LocalFileAddress named = parse_local_file_address(address->path);
  if (named.status != 200) return finish_request(request, plain(named.status, named.error));
  if (!path_in_scope(app.context->local_file_scope, named.path)) return finish_request(request, plain(403, "禁止访问"));

  auto job = std::make_unique<LocalFileJob>();
  job->app = &app;
  job->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  job->path = named.path;
  job->preview = named.preview;
  job->folder_address = named.folder;
  job->query = address->query;
  job->own_address = address_without_query(request);
  job->ranged = header(request, "Range").has_value();
  job->scanned = app.scanned;
  job->screen_width = screen_width_of(app.view);
  job->asked_as_picture = header(request, "Accept").value_or("").starts_with("image/");
  if (!named.preview.empty()) {
    if (const PreviewFolders::Bound* bound = app.folders.find(named.preview)) {
      std::optional<std::string> relative = path_below(bound->folder, named.path);
      if (!relative) return finish_request(request, plain(403, "文件不在网页所在的文件夹中"));
      if (bound->unopened) return finish_request(request, plain(404, "无法打开网页所在的文件夹"));
      // Nothing of the preview is served before its first answer has opened the folder: the
      // request is taken up again shortly (a media element may ask again while the first
      // answer is still on its way).
      if (bound->opened == nullptr) {
        struct Again {
          WebKitURISchemeRequest* request;
          DesktopApp* app;
        };
        g_timeout_add_full(G_PRIORITY_DEFAULT, 10, [](gpointer data) {
          const auto* again = static_cast<Again*>(data);
          on_local_file_request(again->request, again->app);
          return G_SOURCE_REMOVE;
        }, new Again{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), &app}, [](gpointer data) {
          auto* again = static_cast<Again*>(data);
          g_object_unref(again->request);
          delete again;
        });
        return;
      }
      job->bound = *bound;
      job->relative = std::move(*relative);
    } else {
      // The preview's first answer: the folder is bound by its name at once, and held open
      // once the worker has opened it.
      const std::string folder = folder_of(named.path);
      app.folders.bind(named.preview, PreviewFolders::Bound{folder, path_below(folder, named.path).value_or(""), nullptr});
    }
  }
  GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer) {
    std::unique_ptr<LocalFileJob> done(static_cast<LocalFileJob*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
    answer_local_file_request(std::move(done));
  }, nullptr);
  g_task_set_task_data(task, job.release(), nullptr);
  g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer task_data, GCancellable*) {
    auto* running_job = static_cast<LocalFileJob*>(task_data);
    open_local_file(*running_job);
    g_task_return_pointer(running, running_job, [](gpointer j) { delete static_cast<LocalFileJob*>(j); });
  });
  g_object_unref(task);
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
