#include "bounded_stream.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>

namespace {

// WebKit reads a response 8 KiB at a time and forwards every read to the web process as one
// message; a message of more than 4 KiB travels through a shared memory segment of its own,
// created, mapped and unmapped on both sides for each piece, and those unmappings were most of
// the time a picture took. Reads of at most this many bytes, with the message's own few dozen
// bytes, stay under 4 KiB and go inline on the socket.
constexpr gsize kChunk = 3840;
// What one worker reads at a time, and how many such blocks wait for WebKit at most.
constexpr gsize kBlock = gsize{256} << 10;
constexpr std::size_t kBlocksAhead = 4;

// What the window's thread knows of the slice; only that thread touches it, but for `closed`,
// which GIO's asynchronous close sets from a worker.
struct SliceState {
  int fd = -1;
  guint64 next_offset = 0;  // where the next block starts
  guint64 unread = 0;       // bytes of the slice no worker has read yet
  std::deque<std::string> blocks;  // read and not yet handed on
  gsize taken = 0;          // bytes of blocks.front() already handed on
  bool reading = false;     // a worker is reading a block
  bool ended = false;       // no block will come any more
  std::atomic<bool> closed = false;
  GError* failure = nullptr;  // a read error, reported once the blocks before it are handed on
};

struct TovalenFileSlice {
  GInputStream parent_instance;
  SliceState* state;
};

struct TovalenFileSliceClass {
  GInputStreamClass parent_class;
};

void pollable_init(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(TovalenFileSlice, tovalen_file_slice, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, pollable_init))

SliceState& state_of(gpointer stream) { return *reinterpret_cast<TovalenFileSlice*>(stream)->state; }

// Up to `count` bytes from `offset`, fewer at the file's end; -1 (errno set) when nothing could
// be read.
gssize read_at(int fd, char* buffer, gsize count, guint64 offset) {
  gsize filled = 0;
  while (filled < count) {
    const ssize_t n = ::pread(fd, buffer + filled, count - filled, static_cast<off_t>(offset + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && filled == 0) return -1;
    if (n <= 0) break;
    filled += static_cast<gsize>(n);
  }
  return static_cast<gssize>(filled);
}

struct BlockRead {
  int fd;
  guint64 offset;
  gsize count;
};

void read_block_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto* job = static_cast<const BlockRead*>(data);
  auto* block = new std::string(job->count, '\0');
  const gssize n = read_at(job->fd, block->data(), job->count, job->offset);
  if (n < 0) {
    const int code = errno;
    delete block;
    g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
    return;
  }
  block->resize(static_cast<std::size_t>(n));
  g_task_return_pointer(task, block, [](gpointer b) { delete static_cast<std::string*>(b); });
}

void read_ahead(TovalenFileSlice* self);

void on_block_read(GObject* source, GAsyncResult* result, gpointer) {
  auto* self = reinterpret_cast<TovalenFileSlice*>(source);
  SliceState& state = *self->state;
  state.reading = false;
  GError* error = nullptr;
  auto* block = static_cast<std::string*>(g_task_propagate_pointer(G_TASK(result), &error));
  if (block == nullptr) {
    state.failure = error;
    state.ended = true;
    return;
  }
  const gsize asked = static_cast<gsize>(std::min<guint64>(kBlock, state.unread));
  state.next_offset += block->size();
  state.unread -= block->size();
  // A file that shrank since it was opened ends where it ends now.
  if (block->size() < asked || state.unread == 0) state.ended = true;
  if (!block->empty() && !state.closed) state.blocks.push_back(std::move(*block));
  delete block;
  read_ahead(self);
}

void read_ahead(TovalenFileSlice* self) {
  SliceState& state = *self->state;
  if (state.reading || state.ended || state.closed || state.blocks.size() >= kBlocksAhead) return;
  state.reading = true;
  auto* job = new BlockRead{state.fd, state.next_offset, static_cast<gsize>(std::min<guint64>(kBlock, state.unread))};
  // The task holds the stream, and so its descriptor, until the worker is done with it.
  GTask* task = g_task_new(self, nullptr, on_block_read, nullptr);
  g_task_set_task_data(task, job, [](gpointer j) { delete static_cast<BlockRead*>(j); });
  g_task_run_in_thread(task, read_block_in_thread);
  g_object_unref(task);
}

// Hands on what the blocks hold; 0 at the end, -1 with `error` set on a read error or, when
// nothing is read yet, G_IO_ERROR_WOULD_BLOCK.
gssize take(TovalenFileSlice* self, void* buffer, gsize count, GError** error) {
  SliceState& state = *self->state;
  if (count == 0) return 0;
  if (!state.blocks.empty()) {
    const std::string& block = state.blocks.front();
    const gsize n = std::min({count, kChunk, block.size() - state.taken});
    std::memcpy(buffer, block.data() + state.taken, n);
    state.taken += n;
    if (state.taken == block.size()) {
      state.blocks.pop_front();
      state.taken = 0;
    }
    read_ahead(self);
    return static_cast<gssize>(n);
  }
  if (state.failure != nullptr) {
    g_propagate_error(error, g_error_copy(state.failure));
    return -1;
  }
  if (state.ended) return 0;
  read_ahead(self);
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "the next block is being read");
  return -1;
}

gssize slice_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
  return take(reinterpret_cast<TovalenFileSlice*>(stream), buffer, count, error);
}

// A blocking read, for a caller that asks for one on a thread that may wait: what the blocks
// hold, else the next bytes read where they lie.
gssize slice_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<TovalenFileSlice*>(stream);
  SliceState& state = *self->state;
  if (!state.blocks.empty() || state.failure != nullptr || state.ended || state.reading) {
    GError* pending = nullptr;
    const gssize n = take(self, buffer, count, &pending);
    if (n < 0 && g_error_matches(pending, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      g_clear_error(&pending);
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PENDING, "a block is being read");
      return -1;
    }
    if (pending != nullptr) g_propagate_error(error, pending);
    return n;
  }
  const gsize wanted = static_cast<gsize>(std::min<guint64>(std::min(count, kChunk), state.unread));
  const gssize n = read_at(state.fd, static_cast<char*>(buffer), wanted, state.next_offset);
  if (n < 0) {
    const int code = errno;
    g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
    return -1;
  }
  state.next_offset += static_cast<guint64>(n);
  state.unread -= static_cast<guint64>(n);
  if (static_cast<gsize>(n) < wanted || state.unread == 0) state.ended = true;
  return n;
}

// Stops reading ahead; the blocks and the descriptor go with the stream.
gboolean slice_close(GInputStream* stream, GCancellable*, GError**) {
  state_of(stream).closed = true;
  return TRUE;
}

void slice_finalize(GObject* object) {
  // No worker reads any more: each held the stream while it did.
  SliceState* state = reinterpret_cast<TovalenFileSlice*>(object)->state;
  if (state->fd >= 0) ::close(state->fd);
  g_clear_error(&state->failure);
  delete state;
  G_OBJECT_CLASS(tovalen_file_slice_parent_class)->finalize(object);
}

gboolean slice_can_poll(GPollableInputStream*) { return TRUE; }

gboolean slice_is_readable(GPollableInputStream* stream) {
  const SliceState& state = state_of(stream);
  return !state.blocks.empty() || state.ended || state.failure != nullptr || state.closed;
}

// Ready when the stream is: checked on every turn of the main loop, which a worker's block
// wakes as its answer is delivered there.
struct ReadySource {
  GSource source;
  GPollableInputStream* stream;
};

gboolean ready_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return slice_is_readable(reinterpret_cast<ReadySource*>(source)->stream);
}

gboolean ready_check(GSource* source) { return slice_is_readable(reinterpret_cast<ReadySource*>(source)->stream); }

gboolean ready_dispatch(GSource*, GSourceFunc callback, gpointer data) {
  return callback != nullptr ? callback(data) : G_SOURCE_CONTINUE;
}

void ready_finalize(GSource* source) { g_object_unref(reinterpret_cast<ReadySource*>(source)->stream); }

// The pollable source gives its child a callback of its own that does nothing; GLib calls it
// through this.
gboolean ready_closure_callback(gpointer) { return G_SOURCE_CONTINUE; }

GSourceFuncs ready_funcs = {ready_prepare, ready_check, ready_dispatch, ready_finalize, ready_closure_callback, nullptr};

GSource* slice_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  read_ahead(reinterpret_cast<TovalenFileSlice*>(stream));
  GSource* ready = g_source_new(&ready_funcs, sizeof(ReadySource));
  reinterpret_cast<ReadySource*>(ready)->stream = G_POLLABLE_INPUT_STREAM(g_object_ref(stream));
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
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

void tovalen_file_slice_init(TovalenFileSlice* self) { self->state = new SliceState; }

}  // namespace

namespace tovalen::webview {

GInputStream* file_slice_stream_new(int fd, std::uint64_t offset, std::uint64_t length) {
  auto* stream = static_cast<TovalenFileSlice*>(g_object_new(tovalen_file_slice_get_type(), nullptr));
  stream->state->fd = fd;
  stream->state->next_offset = offset;
  stream->state->unread = length;
  stream->state->ended = length == 0;
  read_ahead(stream);
  return G_INPUT_STREAM(stream);
}

}  // namespace tovalen::webview
