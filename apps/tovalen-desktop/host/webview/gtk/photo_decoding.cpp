#include "photo_decoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <vector>

#include "photo_copy.h"

namespace tovalen::webview {
namespace {

// What the loader reports of the photo before decoding it.
struct Prepared {
  std::uint64_t screen_width = 0;
  PhotoSize stored;
};

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* prepared = static_cast<Prepared*>(data);
  prepared->stored = {static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)};
  // The loader decodes a JPEG at the smallest of a half, a quarter or an eighth of its size
  // that is still at least this size: the decoder itself skips what the copy does not need.
  const PhotoSize asked = decoding_size(prepared->stored, prepared->screen_width);
  gdk_pixbuf_loader_set_size(loader, static_cast<int>(asked.width), static_cast<int>(asked.height));
}

// EXIF orientations 5 to 8 turn a photo a quarter: its width is its stored height.
bool turned_a_quarter(GdkPixbuf* decoded) {
  const char* orientation = gdk_pixbuf_get_option(decoded, "orientation");
  return orientation != nullptr && std::strlen(orientation) == 1 && orientation[0] >= '5' && orientation[0] <= '8';
}

std::optional<std::string> encode_copy(GdkPixbuf* decoded, const Prepared& prepared) {
  const PhotoSize natural = turned_a_quarter(decoded) ? PhotoSize{prepared.stored.height, prepared.stored.width}
                                                      : prepared.stored;
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
  if (upright == nullptr) return std::nullopt;
  const PhotoSize size = copy_size(natural, prepared.screen_width);
  // Scaled down, the bilinear filter averages every pixel the copy's pixel covers.
  GdkPixbuf* copy = gdk_pixbuf_scale_simple(upright, static_cast<int>(size.width), static_cast<int>(size.height),
                                            GDK_INTERP_BILINEAR);
  g_object_unref(upright);
  if (copy == nullptr) return std::nullopt;
  // The copy keeps the photo's colour profile; it carries no orientation, being upright.
  std::vector<char*> keys{const_cast<char*>("quality")};
  std::vector<char*> values{const_cast<char*>("90")};
  if (const char* profile = gdk_pixbuf_get_option(decoded, "icc-profile")) {
    keys.push_back(const_cast<char*>("icc-profile"));
    values.push_back(const_cast<char*>(profile));
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  gchar* jpeg = nullptr;
  gsize length = 0;
  const gboolean saved = gdk_pixbuf_save_to_bufferv(copy, &jpeg, &length, "jpeg", keys.data(), values.data(), nullptr);
  g_object_unref(copy);
  if (!saved) return std::nullopt;
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(jpeg), length);
  g_free(jpeg);
  std::string svg = photo_copy_svg(natural, base64);
  g_free(base64);
  return svg;
}

}  // namespace

std::optional<std::string> decode_photo_copy(std::string_view bytes, std::uint64_t screen_width) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
  if (loader == nullptr) return std::nullopt;
  Prepared prepared{screen_width, {}};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &prepared);
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // Closed in any case: a loader left open warns when it is released.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
  std::optional<std::string> copy;
  if (written && closed && decoded != nullptr && prepared.stored.width > 0) copy = encode_copy(decoded, prepared);
  g_object_unref(loader);
  return copy;
}

}  // namespace tovalen::webview
