// The body of a local-file answer: one slice of an open file, never past the length announced,
// whatever the file yields later. Its bytes are read on worker threads, a block at a time and a
// few blocks ahead, and handed to the window's thread, which never waits on the disk: a file of
// a hung network share stalls only its own answer. The stream is pollable, so that WebKit's
// reads are served from the blocks on the main loop as they come instead of each going through
// a worker thread of its own, and it yields pieces small enough for WebKit to pass on to the
// web process inline (see kChunk).
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace tovalen::webview {

// Takes `fd` (closed with the stream); the slice is `length` bytes from `offset`.
GInputStream* file_slice_stream_new(int fd, std::uint64_t offset, std::uint64_t length);

}  // namespace tovalen::webview
