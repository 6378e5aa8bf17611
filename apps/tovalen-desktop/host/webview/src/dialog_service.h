// The native dialogs the page may ask for, behind one interface: the GTK dialogs in a normal
// start, a scripted stand-in when the window runs under automation (native dialogs cannot be
// answered by a WebDriver client).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovalen::webview {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct OpenDialogRequest {
  bool multiple = false;
  std::string title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

struct SaveDialogRequest {
  std::string title;
  std::optional<std::string> default_path;  // a file name, or a path whose folder is opened
  std::vector<FileFilter> filters;
};

// A confirmation question (yes or no) or a message to acknowledge.
struct QuestionRequest {
  std::string message;
  std::string title;
};

// A one-line text question; `default_value` is the text the field starts with.
struct PromptRequest {
  std::string message;
  std::string title;
  std::string default_value;
};

struct DialogResult {
  std::optional<std::string> error;  // the dialog could not be shown
  bool cancelled = false;            // open and save: the user chose nothing
  std::vector<std::string> paths;    // open and save: the chosen paths
  bool accepted = false;             // confirm: the user said yes
  std::optional<std::string> text;   // prompt: the entered text; none when the user cancels
};

using DialogDone = std::function<void(DialogResult)>;

// Each call answers through `done` exactly once, later (when the user closes the dialog) or
// before it returns.
class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual void open(const OpenDialogRequest& request, DialogDone done) = 0;
  virtual void save(const SaveDialogRequest& request, DialogDone done) = 0;
  virtual void confirm(const QuestionRequest& request, DialogDone done) = 0;
  virtual void message(const QuestionRequest& request, DialogDone done) = 0;
  virtual void prompt(const PromptRequest& request, DialogDone done) = 0;
};

// Opening a path with the system's default program; answers an error text or nothing.
class PathOpener {
 public:
  virtual ~PathOpener() = default;
  virtual void open_path(const std::string& path, std::function<void(std::optional<std::string> error)> done) = 0;
};

}  // namespace tovalen::webview
