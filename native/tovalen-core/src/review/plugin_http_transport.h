// The HTTP transport backed by the client library opened at run time (libtovalen_http.so beside
// the executable), so that only a review that sends something loads the HTTP and TLS libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/result.h"
#include "review/http_transport.h"

namespace tovalen {

// Answers larger than this are not read: they count as an unreadable body.
inline constexpr std::uint64_t kMaxAnswerBytes = 32ull * 1024 * 1024;

// The shared transport, loaded and initialised on first use. Call it on the thread that will
// start the batch workers, before starting them. A library that is missing, lacks its entry,
// speaks another interface version or fails to initialise gives internal /
// network_setup_failed naming the file.
Result<HttpTransport*> plugin_http_transport();

// A transport from the library `file_name` in the executable's folder; same errors.
Result<std::unique_ptr<HttpTransport>> load_plugin_http_transport(std::string_view file_name);

}  // namespace tovalen
