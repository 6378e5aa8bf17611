// The native dialogs: file choosers of the desktop (GtkFileChooserNative, which goes through
// the desktop portal where there is one) and GTK message dialogs, each modal to the window.
#pragma once

#include <gtk/gtk.h>

#include "dialog_service.h"

namespace tovalen::webview {

class GtkDialogs final : public DialogService {
 public:
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}

  void open(const OpenDialogRequest& request, DialogDone done) override;
  void save(const SaveDialogRequest& request, DialogDone done) override;
  void confirm(const QuestionRequest& request, DialogDone done) override;
  void message(const QuestionRequest& request, DialogDone done) override;
  void prompt(const PromptRequest& request, DialogDone done) override;

 private:
  GtkWindow* parent_;
};

// Opens a path (made absolute against the current folder) with the default program for its
// type, through GIO; answers once the program was started.
class GioPathOpener final : public PathOpener {
 public:
  void open_path(const std::string& path, std::function<void(std::optional<std::string> error)> done) override;
};

}  // namespace tovalen::webview
