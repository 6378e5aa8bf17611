#include "desktop_start.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "desktop/call_payload.h"
#include "desktop/invoke_handler.h"
#include "desktop_window_abi.h"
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
  std::unique_ptr<desktop::DesktopState> state;
};

void setup(void* user) {
  DesktopHost& host = *static_cast<DesktopHost*>(user);
  host.state = desktop::desktop_setup(host.startup_file);
}

bool is_desktop_command(std::string_view command) {
  for (std::string_view name : desktop::DESKTOP_COMMANDS) {
    if (name == command) return true;
  }
  return false;
}

// The buffer goes to the library as its sealed memory file (sealed here if its maker did not).
void reply_shared(const TovalenDesktopApi* api, TovalenPageCall* call, int kind, desktop::platform::ByteBuffer& buffer) {
  const std::size_t size = buffer.size();
  const int file = buffer.seal() ? buffer.release_file() : -1;
  if (file >= 0) return api->reply_shared(call, kind, file, size);
  constexpr std::string_view kFailure = "out of memory";
  api->reply(call, TOVALEN_ANSWER_REJECT, kFailure.data(), kFailure.size());
}

// The answer goes back through the library, which finishes the page's request on its main
// loop whatever thread this runs on.
desktop::Reply reply_through(const TovalenDesktopApi* api, TovalenPageCall* call) {
  return desktop::Reply([api, call](desktop::Answer answer) {
    std::visit(
        [&](auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, desktop::ResolveJson>) {
            api->reply(call, TOVALEN_ANSWER_JSON, a.text.data(), a.text.size());
          } else if constexpr (std::is_same_v<A, desktop::ResolveLargeJson>) {
            reply_shared(api, call, TOVALEN_ANSWER_JSON, a.text);
          } else if constexpr (std::is_same_v<A, desktop::ResolveBytes>) {
            reply_shared(api, call, TOVALEN_ANSWER_BYTES, a.bytes);
          } else {
            api->reply(call, TOVALEN_ANSWER_REJECT, a.message.data(), a.message.size());
          }
        },
        answer);
  });
}

int invoke(void* user, const char* command, size_t command_size, int payload_kind, const char* payload,
           size_t payload_size, TovalenPageCall* call) {
  DesktopHost& host = *static_cast<DesktopHost*>(user);
  const std::string_view name(command, command_size);
  if (!is_desktop_command(name) || !host.state) return 0;

  std::optional<desktop::CallPayload> arguments =
      desktop::read_call_payload(payload_kind == TOVALEN_PAYLOAD_BYTES, std::string_view(payload, payload_size));
  if (!arguments) {
    const std::string text = "invalid args for command `" + std::string(name) + "`: the IPC body is not JSON";
    host.api->reply(call, TOVALEN_ANSWER_REJECT, text.data(), text.size());
    return 1;
  }
  desktop::Reply reply = reply_through(host.api, call);
  return desktop::desktop_invoke_handler(*host.state, name, std::move(*arguments), std::move(reply)) ? 1 : 0;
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

  DesktopHost host{api, std::move(startup_file), nullptr};
  const TovalenDesktopHost table{&host, setup, invoke};
  TovalenDesktopText error{};
  const int code = api->run(context, &table, &error);
  if (code != 0) {
    const std::string reason = error.data != nullptr ? std::string(error.data, error.size) : "unknown failure";
    api->free_text(&error);
    return fail(reason);
  }
  // The last window is closed. Actions still running (an agent run, a review waiting for its
  // service) are abandoned, not waited for: their answers have no page to go to. Their threads
  // end with the process, which must not run static destructors under them.
  if (host.state && !host.state->bridge.idle()) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace tovalen::host
