#include "process_entry.h"

#include <cstdio>
#include <iostream>

#include "cli/cli_run.h"
#include "console_attach.h"
#include "desktop_start.h"
#include "lib/utf8.h"
#include "platform/heap_tuning.h"

namespace tovalen::host {

Face choose_face(const std::vector<std::string>& args) {
  if (args.size() < 2) return Face::Desktop;
  for (std::string_view word : CLI_WORDS) {
    if (args[1] == word) return Face::Console;
  }
  return Face::Desktop;
}

bool arguments_are_unicode(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (!utf8::is_valid(a)) return false;
  }
  return true;
}

int process_main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // A console run takes paths as the bytes they are and refuses only the arguments that must be
  // text, as its own argument error (run_cli).
  if (choose_face(args) == Face::Console) {
    // One command, then exit: memory is kept for reuse rather than returned (see the header).
    platform::tune_heap_for_one_run();
    if (attach_parent_console()) {
      attach_console_handle(StdStream::Output);
      attach_console_handle(StdStream::Error);
      attach_console_handle(StdStream::Input);
    }
    cli::Console console{std::cout, std::cerr, stdout_is_terminal()};
    const int code = cli::run_cli(args, console);
    std::cout.flush();
    std::cerr.flush();
    return code;
  }
  // A desktop start: the first argument, whatever it is, is the start-up file; the others are
  // not used. The page is handed the file's path as text.
  if (!arguments_are_unicode(args)) {
    std::fputs("tovalen: 命令行参数不是有效的 Unicode 文本\n", stderr);
    return 101;
  }
  return run_desktop(args.size() >= 2 ? std::optional<std::string>(args[1]) : std::nullopt);
}

}  // namespace tovalen::host
