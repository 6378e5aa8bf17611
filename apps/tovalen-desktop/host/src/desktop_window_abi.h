/* The C interface between the executable and the window library (libtovalen_desktop.so: GTK,
 * WebKitGTK and the embedded page), which is opened only for a desktop start so that a console
 * start never loads the toolkit.
 *
 * The executable hands the library a table of its own (TovalenDesktopHost): the set-up step
 * and the handler of the host's desktop commands. The library serves the page, checks every
 * page call, answers the framework services itself, and hands every other command to
 * `invoke`. The host answers a call it took through `reply` of the library's table, exactly
 * once, from any thread; the library finishes the page's request on its main loop.
 *
 * Texts are UTF-8 with an explicit size (no terminator is promised). Every text the library
 * hands out is released with free_text. No C++ exception crosses this interface.
 */
#ifndef TOVALEN_DESKTOP_WINDOW_ABI_H
#define TOVALEN_DESKTOP_WINDOW_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVALEN_DESKTOP_PLUGIN_FILE "libtovalen_desktop.so"
#define TOVALEN_DESKTOP_PLUGIN_ENTRY "tovalen_desktop_plugin_v1"
#define TOVALEN_DESKTOP_ABI_VERSION 2u

/* What a page call carries. */
#define TOVALEN_PAYLOAD_JSON 0  /* the argument object, as JSON text */
#define TOVALEN_PAYLOAD_BYTES 1 /* a raw byte body */

/* How the host answers a call. */
#define TOVALEN_ANSWER_JSON 0   /* resolve with this JSON text */
#define TOVALEN_ANSWER_BYTES 1  /* resolve with these bytes (the page gets an array buffer) */
#define TOVALEN_ANSWER_REJECT 2 /* reject with this text */

typedef struct TovalenAppContext TovalenAppContext; /* the application context */
typedef struct TovalenPageCall TovalenPageCall;     /* one page call waiting for its answer */

typedef struct TovalenDesktopText {
  char* data;
  size_t size;
} TovalenDesktopText;

typedef struct TovalenDesktopHost {
  void* user;

  /* The set-up step: called once on the main thread, after the window `main` exists and
   * before the first page call is handled. */
  void (*setup)(void* user);

  /* One call of a host command, on the main thread, in arrival order. Returns non-zero when
   * the host takes the call: `call` is then the host's, to be answered exactly once through
   * reply(). Returns zero for a name that is not one of the host's commands, leaving `call`
   * untouched; the library then rejects it with "Command {} not found". */
  int (*invoke)(void* user, const char* command, size_t command_size, int payload_kind, const char* payload,
                size_t payload_size, TovalenPageCall* call);
} TovalenDesktopHost;

typedef struct TovalenDesktopApi {
  uint32_t abi_version; /* TOVALEN_DESKTOP_ABI_VERSION */

  /* The application context: window, content-security policy, allow-list of the framework
   * services, the embedded page. Needs no display; any thread. NULL only on exhausted memory. */
  TovalenAppContext* (*build_app_context)(void);

  /* Takes the context and runs the desktop on the calling thread, which becomes the main
   * loop's: window `main`, the set-up step, then the page and its calls until the last window
   * closes. Returns 0 then. When the application cannot be built (no display), returns a
   * non-zero value at once and sets *error to the reason. `host` stays valid throughout. */
  int (*run)(TovalenAppContext* context, const TovalenDesktopHost* host, TovalenDesktopText* error);

  /* Answers a call taken by invoke: kind is a TOVALEN_ANSWER_* value, data is copied. */
  void (*reply)(TovalenPageCall* call, int kind, const char* data, size_t size);

  /* Answers a call taken by invoke with a large answer (kind TOVALEN_ANSWER_JSON or
   * TOVALEN_ANSWER_BYTES) held in a sealed memory file (memfd, sealed against shrinking,
   * growing and writing) of exactly `size` bytes. The library takes the descriptor and hands
   * the file's pages to the page's process without copying them. */
  void (*reply_shared)(TovalenPageCall* call, int kind, int fd, size_t size);

  void (*free_text)(TovalenDesktopText* text); /* safe on an empty text; leaves it empty */
} TovalenDesktopApi;

typedef const TovalenDesktopApi* (*TovalenDesktopEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVALEN_DESKTOP_WINDOW_ABI_H */
