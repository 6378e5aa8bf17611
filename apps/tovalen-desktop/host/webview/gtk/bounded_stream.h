// The body of a local-file answer: one slice of an open file, read where it lies and never past
// the length announced, whatever the file yields later. The stream is pollable and always
// ready, so WebKit's asynchronous reads are served on the main loop as they come instead of
// each going through a worker thread, and it yields pieces small enough for WebKit to pass on
// to the web process inline (see kChunk).
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace tovalen::webview {

// Takes `fd` (closed with the stream); the slice is `length` bytes from `offset`.
GInputStream* file_slice_stream_new(int fd, std::uint64_t offset, std::uint64_t length);

}  // namespace tovalen::webview
