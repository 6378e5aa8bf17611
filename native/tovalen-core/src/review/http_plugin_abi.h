/* The C interface between the core and the HTTP client library (libtovalen_http.so), which is
 * loaded only when a review actually sends something, so that neither the executable nor the
 * core links the HTTP and TLS libraries.
 *
 * Threads: global_init must have returned (once per process, on one thread) before any other
 * function is called; after that, clients may be created and used on any thread, one thread
 * per client at a time.
 * Ownership: the caller keeps the request's memory valid during post. Every text handed out by
 * the library is released by the caller with free_text, every response with free_response.
 * No C++ exception crosses this interface.
 */
#ifndef TOVALEN_HTTP_PLUGIN_ABI_H
#define TOVALEN_HTTP_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVALEN_HTTP_PLUGIN_FILE "libtovalen_http.so"
#define TOVALEN_HTTP_PLUGIN_ENTRY "tovalen_http_plugin_v1"
#define TOVALEN_HTTP_ABI_VERSION 1u

/* Why a POST ended without a complete answer. */
#define TOVALEN_HTTP_OK 0
#define TOVALEN_HTTP_TIMEOUT 1   /* the time limit ran out */
#define TOVALEN_HTTP_CONNECT 2   /* name resolution or connection failed */
#define TOVALEN_HTTP_TLS 3       /* TLS handshake or certificate verification failed */
#define TOVALEN_HTTP_TOO_LARGE 4 /* the body exceeded the client's limit */
#define TOVALEN_HTTP_OTHER 5

typedef struct TovalenHttpClient TovalenHttpClient;

typedef struct TovalenHttpText {
  char* data; /* NULL when empty */
  size_t size;
} TovalenHttpText;

typedef struct TovalenHttpRequest {
  const char* url;              /* NUL-terminated; http or https only */
  const char* const* headers;   /* NUL-terminated "Name: value" lines */
  size_t header_count;
  const char* body;
  size_t body_size;
  int bypass_proxy;             /* non-zero: never use a proxy from the environment */
} TovalenHttpRequest;

typedef struct TovalenHttpResponse {
  /* TOVALEN_HTTP_OK when a final response's status line and headers arrived; else the class
   * of the failure and `error` describes it. */
  int failure;
  TovalenHttpText error;
  long status;
  int has_retry_after;
  TovalenHttpText retry_after;  /* the first Retry-After value, surrounding blanks removed */
  /* With a response: TOVALEN_HTTP_OK when the whole body was read into `body`; else the class
   * of the failure while reading it (body then empty, `error` describes it). */
  int body_failure;
  TovalenHttpText body;
} TovalenHttpResponse;

typedef struct TovalenHttpApi {
  uint32_t abi_version; /* TOVALEN_HTTP_ABI_VERSION */

  /* Prepares the library for the process; 0 on success, else *error describes the failure. */
  int (*global_init)(TovalenHttpText* error);

  /* A client whose every POST (connection, request, headers and body) ends within
   * `timeout_ms`, and whose answer bodies may hold at most `max_body_bytes`. Redirects are not
   * followed, only http and https are spoken, TLS peers are verified, and proxies come from
   * the environment. NULL on failure, with *error set. */
  TovalenHttpClient* (*client_new)(uint64_t timeout_ms, uint64_t max_body_bytes, TovalenHttpText* error);

  /* Sends one POST; fills *response, which the caller releases with free_response. */
  void (*post)(TovalenHttpClient* client, const TovalenHttpRequest* request, TovalenHttpResponse* response);

  void (*free_response)(TovalenHttpResponse* response); /* leaves it empty */
  void (*free_text)(TovalenHttpText* text);             /* safe on an empty text */
  void (*client_free)(TovalenHttpClient* client);       /* safe on NULL */
} TovalenHttpApi;

typedef const TovalenHttpApi* (*TovalenHttpEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVALEN_HTTP_PLUGIN_ABI_H */
