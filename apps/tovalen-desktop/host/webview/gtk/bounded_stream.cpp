#include "bounded_stream.h"

namespace {

struct TovalenBoundedStream {
  GFilterInputStream parent_instance;
  guint64 remaining;
};

struct TovalenBoundedStreamClass {
  GFilterInputStreamClass parent_class;
};

G_DEFINE_TYPE(TovalenBoundedStream, tovalen_bounded_stream, G_TYPE_FILTER_INPUT_STREAM)

gssize bounded_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<TovalenBoundedStream*>(stream);
  if (self->remaining == 0) return 0;
  if (count > self->remaining) count = static_cast<gsize>(self->remaining);
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  const gssize n = g_input_stream_read(base, buffer, count, cancellable, error);
  if (n > 0) self->remaining -= static_cast<guint64>(n);
  return n;
}

void tovalen_bounded_stream_class_init(TovalenBoundedStreamClass* klass) {
  G_INPUT_STREAM_CLASS(klass)->read_fn = bounded_read;
}

void tovalen_bounded_stream_init(TovalenBoundedStream* self) { self->remaining = 0; }

}  // namespace

namespace tovalen::webview {

GInputStream* bounded_input_stream_new(GInputStream* base, std::uint64_t length) {
  auto* stream = static_cast<TovalenBoundedStream*>(
      g_object_new(tovalen_bounded_stream_get_type(), "base-stream", base, "close-base-stream", TRUE, nullptr));
  stream->remaining = length;
  return G_INPUT_STREAM(stream);
}

}  // namespace tovalen::webview
