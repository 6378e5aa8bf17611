#include "desktop_start.h"

#include <cstdio>
#include <string>

#include "desktop_window_abi.h"
#include "interim_desktop_commands.h"
#include "platform/plugin.h"
#include "platform/stack_thread.h"

namespace tovalen::host {
namespace {

constexpr std::size_t kContextStackBytes = 8u << 20;

int fail(const std::string& reason) {
  std::fprintf(stderr, "Tovalen 桌面壳启动失败：%s\n", reason.c_str());
  return 101;
}

// What the window library calls back: the set-up step and the host's commands.
struct DesktopHost {
  const TovalenDesktopApi* api = nullptr;
  std::optional<std::string> startup_file;
};

void setup(void*) {}

int invoke(void* user, const char* command, size_t command_size, int /*payload_kind*/, const char* /*payload*/,
           size_t /*payload_size*/, TovalenPageCall* call) {
  const DesktopHost& host = *static_cast<const DesktopHost*>(user);
  PageCallAnswer answer;
  if (!answer_without_command_handler(host.startup_file, std::string_view(command, command_size), answer)) return 0;
  const int kind = answer.kind == PageCallAnswer::Bytes    ? TOVALEN_ANSWER_BYTES
                   : answer.kind == PageCallAnswer::Reject ? TOVALEN_ANSWER_REJECT
                                                           : TOVALEN_ANSWER_JSON;
  host.api->reply(call, kind, answer.data.data(), answer.data.size());
  return 1;
}

}  // namespace

int run_desktop(std::optional<std::string> startup_file) {
  const platform::PluginEntry entry = platform::load_plugin_entry(TOVALEN_DESKTOP_PLUGIN_FILE,
                                                                  TOVALEN_DESKTOP_PLUGIN_ENTRY);
  if (entry.address == nullptr) return fail(entry.error);
  const TovalenDesktopApi* api = reinterpret_cast<TovalenDesktopEntry>(entry.address)();
  if (api == nullptr || api->abi_version != TOVALEN_DESKTOP_ABI_VERSION) {
    return fail(std::string(TOVALEN_DESKTOP_PLUGIN_FILE) + " has another interface version");
  }

  // The context is built on a thread of its own with a large stack, which the main thread
  // waits for at once.
  TovalenAppContext* context = nullptr;
  if (const auto error = platform::run_on_thread_with_stack(kContextStackBytes,
                                                            [&] { context = api->build_app_context(); })) {
    std::fprintf(stderr, "tovalen: unable to create thread with 8MiB stack: %s\n", error->c_str());
    return 101;
  }
  if (context == nullptr) {
    std::fputs("tovalen: the generated application context failed during its creation\n", stderr);
    return 101;
  }

  DesktopHost host{api, std::move(startup_file)};
  const TovalenDesktopHost table{&host, setup, invoke};
  TovalenDesktopText error{};
  const int code = api->run(context, &table, &error);
  if (code != 0) {
    const std::string reason = error.data != nullptr ? std::string(error.data, error.size) : "unknown failure";
    api->free_text(&error);
    return fail(reason);
  }
  return 0;
}

}  // namespace tovalen::host
