#include "bounded_stream.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

namespace {

struct TovalenFileSlice {
  GInputStream parent_instance;
  int fd;
  guint64 offset;
  guint64 remaining;
};

struct TovalenFileSliceClass {
  GInputStreamClass parent_class;
};

void pollable_init(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(TovalenFileSlice, tovalen_file_slice, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, pollable_init))

// WebKit reads a response 8 KiB at a time and forwards every read to the web process as one
// message; a message of more than 4 KiB travels through a shared memory segment of its own,
// created, mapped and unmapped on both sides for each piece, and those unmappings were most of
// the time a picture took. Reads of at most this many bytes, with the message's own few dozen
// bytes, stay under 4 KiB and go inline on the socket.
constexpr gsize kChunk = 3840;

gssize read_slice(TovalenFileSlice* self, void* buffer, gsize count, GError** error) {
  if (self->remaining == 0 || count == 0) return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<guint64>(std::min(count, kChunk), self->remaining));
  for (;;) {
    const ssize_t n = ::pread(self->fd, buffer, wanted, static_cast<off_t>(self->offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
      return -1;
    }
    // A file that shrank since it was opened ends where it ends now.
    if (n == 0) self->remaining = 0;
    self->offset += static_cast<guint64>(n);
    self->remaining -= static_cast<guint64>(n);
    return n;
  }
}

gssize slice_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  return read_slice(reinterpret_cast<TovalenFileSlice*>(stream), buffer, count, error);
}

gboolean slice_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<TovalenFileSlice*>(stream);
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
  return TRUE;
}

void slice_finalize(GObject* object) {
  slice_close(G_INPUT_STREAM(object), nullptr, nullptr);
  G_OBJECT_CLASS(tovalen_file_slice_parent_class)->finalize(object);
}

gboolean slice_can_poll(GPollableInputStream*) { return TRUE; }
gboolean slice_is_readable(GPollableInputStream*) { return TRUE; }

GSource* slice_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* ready = g_timeout_source_new(0);
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize slice_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
  return read_slice(reinterpret_cast<TovalenFileSlice*>(stream), buffer, count, error);
}

void pollable_init(GPollableInputStreamInterface* iface) {
  iface->can_poll = slice_can_poll;
  iface->is_readable = slice_is_readable;
  iface->create_source = slice_create_source;
  iface->read_nonblocking = slice_read_nonblocking;
}

void tovalen_file_slice_class_init(TovalenFileSliceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = slice_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = slice_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = slice_close;
}

void tovalen_file_slice_init(TovalenFileSlice* self) {
  self->fd = -1;
  self->offset = 0;
  self->remaining = 0;
}

}  // namespace

namespace tovalen::webview {

GInputStream* file_slice_stream_new(int fd, std::uint64_t offset, std::uint64_t length) {
  auto* stream = static_cast<TovalenFileSlice*>(g_object_new(tovalen_file_slice_get_type(), nullptr));
  stream->fd = fd;
  stream->offset = offset;
  stream->remaining = length;
  return G_INPUT_STREAM(stream);
}

}  // namespace tovalen::webview
