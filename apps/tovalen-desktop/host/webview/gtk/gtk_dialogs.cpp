/*
 * Shows the window's file choosers, questions, messages and prompts with GTK, and opens paths in
 * the desktop's default application through GIO. Each dialog method builds its dialog, shows it
 * and returns at once. The caller's `done` goes onto the heap inside a PendingDialog or
 * PendingPrompt, which is handed to the "response" signal. The handler takes it back into a
 * unique_ptr, ends the dialog and then calls `done` with a DialogResult.
 */
#include "gtk_dialogs.h"

#include <cctype>
#include <memory>

namespace tovalen::webview {
namespace {

// Allocated with new when a dialog is shown; the response handler that receives it deletes it.
struct PendingDialog {
  DialogDone done;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // GTK 3 patterns are case-sensitive: admit the lower- and upper-case spellings.
      std::string lower = ext, upper = ext;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      gtk_file_filter_add_pattern(filter, ("*." + lower).c_str());
      // For "png" this adds "*.png" and "*.PNG". For "123" both spellings are the same, so only
      // "*.123" is added. A mixed spelling such as "*.Png" matches neither pattern.
      if (upper != lower) gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Any response other than ACCEPT leaves `paths` empty. Each name is copied into a std::string
// before its GLib buffer is freed.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  DialogResult result;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* n = names; n != nullptr; n = n->next) {
      result.paths.emplace_back(static_cast<char*>(n->data));
      g_free(n->data);
    }
    g_slist_free(names);
  }
  // An accept that yields no file names also counts as cancelled, so a caller can rely on
  // `cancelled` meaning "no paths".
  result.cancelled = result.paths.empty();
  // Drops the reference returned by gtk_file_chooser_native_new; nothing else holds the chooser
  // afterwards.
  g_object_unref(dialog);
  pending->done(std::move(result));
}

void show_chooser(GtkFileChooserNative* chooser, DialogDone done) {
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), new PendingDialog{std::move(done)});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Only OK counts as accepted; Cancel, Escape and closing the dialog's window all give `accepted`
// false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  DialogResult result;
  result.accepted = response == GTK_RESPONSE_OK;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->done(std::move(result));
}

void show_message(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const QuestionRequest& request,
                  DialogDone done) {
  // The text goes through "%s", so a percent sign in the message is shown as it is rather than
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
                                             "%s", request.message.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new PendingDialog{std::move(done)});
  gtk_widget_show(dialog);
}

struct PendingPrompt {
  DialogDone done;
  // Read in the response handler, while the dialog that owns the entry still exists.
  GtkEntry* entry;
};

void on_prompt_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingPrompt> pending(static_cast<PendingPrompt*>(data));
  DialogResult result;
  // The text is read before the dialog is destroyed, because the entry is destroyed with it. On
  // any other response `text` keeps DialogResult's default.
  if (response == GTK_RESPONSE_OK) result.text = gtk_entry_get_text(pending->entry);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->done(std::move(result));
}

}  // namespace

void GtkDialogs::open(const OpenDialogRequest& request, DialogDone done) {
  // An empty title passes nullptr, so GTK uses its own title.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(),
                                                              parent_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
  if (request.default_path) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), request.default_path->c_str());
  add_filters(GTK_FILE_CHOOSER(chooser), request.filters);
  show_chooser(chooser, std::move(done));
}

void GtkDialogs::save(const SaveDialogRequest& request, DialogDone done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(),
                                                              parent_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  // With "/home/u/a.txt" the chooser opens in "/home/u" with "a.txt" filled in. With a bare
  // "a.txt", g_path_get_dirname gives ".", so the folder is left alone and only the name is set.
  if (request.default_path) {
    gchar* folder = g_path_get_dirname(request.default_path->c_str());
    gchar* name = g_path_get_basename(request.default_path->c_str());
    if (g_strcmp0(folder, ".") != 0) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
    g_free(folder);
    g_free(name);
  }
  add_filters(GTK_FILE_CHOOSER(chooser), request.filters);
  show_chooser(chooser, std::move(done));
}

void GtkDialogs::confirm(const QuestionRequest& request, DialogDone done) {
  show_message(parent_, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, request, std::move(done));
}

void GtkDialogs::message(const QuestionRequest& request, DialogDone done) {
  show_message(parent_, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, request, std::move(done));
}

// A message dialog with a one-line entry under its text; Enter in the entry answers OK.
void GtkDialogs::prompt(const PromptRequest& request, DialogDone done) {
  GtkWidget* dialog = gtk_message_dialog_new(parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s", request.message.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), request.default_value.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // pack_end places the entry below the message text in the dialog's message area.
  gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE, FALSE, 0);
  auto* pending = new PendingPrompt{std::move(done), GTK_ENTRY(entry)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_prompt_response), pending);
  gtk_widget_show_all(dialog);
}

// Runs synchronously, so `done` is called before this returns. On failure the GError's message is
// passed on, or "cannot open " plus the path when no error was given.
void GioPathOpener::open_path(const std::string& path, std::function<void(std::optional<std::string> error)> done) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  std::optional<std::string> problem;
  if (!launched) {
    problem = error != nullptr ? std::string(error->message) : "cannot open " + path;
    g_clear_error(&error);
  }
  g_free(uri);
  g_object_unref(file);
  done(std::move(problem));
}

}  // namespace tovalen::webview
