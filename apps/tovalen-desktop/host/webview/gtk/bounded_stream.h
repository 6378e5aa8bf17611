// An input stream that ends after a given number of bytes of another stream: a local-file
// answer carries no more than it announced, whatever the file yields.
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace tovalen::webview {

// Takes a reference to `base` and closes it when the bounded stream is closed.
GInputStream* bounded_input_stream_new(GInputStream* base, std::uint64_t length);

}  // namespace tovalen::webview
