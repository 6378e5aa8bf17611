#include "desktop_app.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

#include "file_drop.h"
#include "gtk_dialogs.h"
#include "invoke_key.h"
#include "ipc_request.h"
#include "local_origins.h"
#include "navigation_policy.h"
#include "origins.h"
#include "page_stop.h"
#include "page_watch.h"
#include "scripted_dialogs.h"
#include "window_icon.h"

namespace tovalen::webview {
namespace {

// Under automation only: an invisible pixel whose colour steps ten times a second keeps the
// compositor drawing frames, without which a screenshot under Xvfb shows a stale first frame
// or waits for a paint that never comes.
constexpr const char* kKeepFramesComing =
    "@keyframes tovalen-automation-tick { from { background-color: #000; } to { background-color: #fff; } }\n"
    "html::after { content: ''; position: fixed; left: 0; top: 0; width: 1px; height: 1px; opacity: 0.01;"
    " pointer-events: none; animation: tovalen-automation-tick 1s steps(10) infinite; }\n";

bool automation_requested() {
  const char* value = std::getenv("TOVALEN_AUTOMATION");
  return value != nullptr && std::string_view(value) == "1";
}

std::unique_ptr<DialogService> dialogs_for(const DesktopApp& app) {
  if (!app.automation) return std::make_unique<GtkDialogs>(GTK_WINDOW(app.window));
  const char* script_path = std::getenv("TOVALEN_DIALOG_SCRIPT");
  gchar* script = nullptr;
  if (script_path == nullptr || !g_file_get_contents(script_path, &script, nullptr, nullptr)) {
    return std::make_unique<ScriptedDialogs>("[]");
  }
  auto dialogs = std::make_unique<ScriptedDialogs>(script);
  g_free(script);
  return dialogs;
}

// The key goes to the top frame of the page's origin only, before any of the page's scripts
// run; the page's bridge reads it once and removes it, and so does the page with a notice.
void add_page_scripts(WebKitUserContentManager* content, const DesktopApp& app) {
  std::string source = "Object.defineProperty(window, \"__TOVALEN_IPC_KEY__\", {value: " + json_string(app.invoke_key) +
                       ", configurable: true, enumerable: false, writable: false});";
  if (!app.stopped_notice.empty()) source += page_stopped_script(app.stopped_notice);
  if (app.automation) source += "window.__TOVALEN_AUTOMATION__ = true;";
  const std::string page_pattern = std::string(kPageOrigin) + "/*";
  const gchar* const allow[] = {page_pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (app.automation) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kKeepFramesComing, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
      const bool link = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                        kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
      const auto known = [&app](std::string_view id) { return app.folders.find(id) != nullptr; };
      if (uri != nullptr && (link ? link_allowed(uri, known) : navigation_allowed(uri))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // Nothing is downloaded: a frame showing a file the view cannot display stays empty.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Frames may show local files and blobs; the window itself shows only the page.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_STARTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && !is_page_address(uri)) webkit_web_view_stop_loading(view);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_view_close(WebKitWebView*, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  if (app.window != nullptr) gtk_widget_destroy(app.window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  app.window = nullptr;
  gtk_main_quit();
}

// A WebDriver session asks for the browsing context: that is the window `main`, shown now.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  show_page(app);
  return app.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const DesktopApp& app = *static_cast<DesktopApp*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tovalen");
  webkit_application_info_set_version(info, 1, 2, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), const_cast<DesktopApp*>(&app));
}

// The web-process extension's own folder, beside this library (shared_answer_protocol.h).
std::string web_process_extension_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&run_desktop), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string folder = info.dli_fname;
  const std::size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  return folder + "/tovalen-web-process";
}

std::string display_problem() {
  const char* name = gdk_get_display_arg_name();
  if (name == nullptr) name = std::getenv("DISPLAY");
  return std::string("cannot open display: ") + (name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)");
}

}  // namespace

void show_page(DesktopApp& app) {
  if (app.page_requested || app.window == nullptr) return;
  app.page_requested = true;
  gtk_widget_show_all(app.window);
  gtk_window_present(GTK_WINDOW(app.window));
  const std::string address = std::string(kPageOrigin) + "/";
  webkit_web_view_load_uri(app.view, address.c_str());
}

void restart_page(DesktopApp& app, std::string notice) {
  app.stopped_notice = std::move(notice);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(app.view);
  webkit_user_content_manager_remove_all_scripts(content);
  webkit_user_content_manager_remove_all_style_sheets(content);
  add_page_scripts(content, app);
  const std::string address = std::string(kPageOrigin) + "/";
  webkit_web_view_load_uri(app.view, address.c_str());
}

int run_desktop(std::unique_ptr<AppContext> context, const TovalenDesktopHost& host, std::string& error) {
  // The window's class and the web view's data folder are named after the program.
  g_set_prgname("tovalen");
  g_set_application_name(context->product_name.c_str());
  // GTK reads no arguments of ours: the first one is the start-up file, whatever it looks like.
  if (!gtk_init_check(nullptr, nullptr)) {
    error = display_problem();
    return 1;
  }
  DesktopApp app;
  app.context = std::move(context);
  app.host = &host;
  app.automation = automation_requested();
  std::optional<std::string> key = new_invoke_key();
  if (!key) {
    error = "no random source for the page's key";
    return 1;
  }
  app.invoke_key = std::move(*key);

  WebKitWebContext* web_context = new_limited_web_context(app.automation);
  // Large answers reach the page through an extension of the web process; without it they
  // still come, through the request's stream.
  const std::string extensions = web_process_extension_folder();
  if (!extensions.empty()) webkit_web_context_set_web_extensions_directory(web_context, extensions.c_str());
  if (app.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &app);
  }
  register_local_origins(web_context, app);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_page_scripts(content, app);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);

  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                          content, "settings", settings, "is-controlled-by-automation",
                                          app.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
  g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), &app);
  g_signal_connect(app.view, "create", G_CALLBACK(on_create), &app);
  g_signal_connect(app.view, "close", G_CALLBACK(on_view_close), &app);
  deliver_file_drops(app.view);
  watch_page(app);

  const WindowConfig& config = app.context->window;
  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(app.window), config.title.c_str());
  set_window_icon(GTK_WINDOW(app.window));
  gtk_window_set_default_size(GTK_WINDOW(app.window), config.width, config.height);
  // The minimum inner size is the view's: the window cannot be made smaller than its content.
  gtk_widget_set_size_request(GTK_WIDGET(app.view), config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
  g_signal_connect(app.window, "destroy", G_CALLBACK(on_window_destroy), &app);

  app.dialogs = dialogs_for(app);
  app.opener = std::make_unique<GioPathOpener>();

  if (host.setup != nullptr) host.setup(host.user);
  // Under automation the window waits until a WebDriver session asks for it.
  if (!app.automation) show_page(app);
  gtk_main();
  g_object_unref(web_context);
  return 0;
}

}  // namespace tovalen::webview
