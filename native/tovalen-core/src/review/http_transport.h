// The HTTP client the review's exchange uses, as an interface: the real one lives in a library
// opened at run time (plugin_http_transport.h); tests drive the exchange with a fake.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/secret_text.h"

namespace tovalen {

// Why a POST produced no response at all.
enum class TransportFailure {
  Timeout,   // the time limit ran out before the response's headers were complete
  Connect,   // the host could not be resolved or reached
  Tls,       // the TLS handshake or the certificate check failed
  TooLarge,  // the answer was larger than the client accepts
  Other,     // anything else: a connection closed without an answer, a protocol error...
};

struct TransportError {
  TransportFailure kind = TransportFailure::Other;
  std::string description;  // the client's own text
};

struct HttpPost {
  std::string url;
  // "Name: value" lines that hold a secret (the Authorization header), wiped when the request
  // goes; a client copies them nowhere it does not wipe as well.
  std::vector<SecretText> secret_headers;
  std::vector<std::string> headers;  // "Name: value", no line breaks
  std::string_view body;
  bool bypass_proxy = false;  // send directly even when the environment names a proxy
};

struct HttpAnswer {
  long status = 0;
  std::optional<std::string> retry_after;  // the first Retry-After value, surrounding blanks removed
  // The whole body, or none when it could not be read (a time-out or a broken connection after
  // the headers, or more than the client accepts).
  std::optional<std::string> body;
};

using PostOutcome = std::variant<HttpAnswer, TransportError>;

// One client: every POST must end (headers and body) within the time limit it was made with.
// Connections may be kept between the POSTs of one client, never shared between clients.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual PostOutcome post(const HttpPost& request) = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // A new client, or the description of why none can be made. Safe to call from several
  // threads at once.
  virtual std::variant<std::unique_ptr<HttpClient>, std::string> open_client(std::chrono::milliseconds timeout) = 0;
};

}  // namespace tovalen
