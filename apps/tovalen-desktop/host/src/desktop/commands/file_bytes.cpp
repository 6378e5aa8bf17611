/*
 * Reads local files for the page's viewers under a size limit, turning each platform failure into
 * a Chinese rejection text. Both readers first take a regular file's size through previewed_size
 * and refuse a file past the limit without reading it. read_file_bytes then reads the whole file.
 * read_file_head reads a prefix and appends the file's size as an eight-byte trailer, least
 * significant byte first, before sealing the buffer.
 */
#include "desktop/commands/file_bytes.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "desktop/platform/preview_file.h"

namespace tovalen::desktop {
namespace {

Rejection unreadable(const std::string& path, const platform::PreviewFailure& failure) {
  if (failure.step == platform::PreviewFailure::Step::NotRegular) return {"读不到 " + path + "：不是普通文件"};
  if (failure.step == platform::PreviewFailure::Step::Read) return {"读取 " + path + " 失败：" + failure.error.text()};
  return {"读不到 " + path + "：" + failure.error.text()};
}

Rejection write_failed(const std::string& path) {
  // A failed append or seal is reported as a read failure, carrying whatever errno holds at that
  // point.
  return unreadable(path, platform::PreviewFailure{platform::PreviewFailure::Step::Read, platform::FsError{errno}});
}

// The size of a regular file within `limit`, or why it is not read.
std::variant<std::uint64_t, Rejection> previewed_size(const std::string& path, std::uint64_t limit) {
  std::uint64_t size = 0;
  if (auto failure = platform::regular_file_size(path, size)) return unreadable(path, *failure);
  if (size > limit) {
    // The size is shown in whole MiB rounded down: an 11-byte file shows 0, and PREVIEW_LIMIT + 1
    // shows 512.
    return Rejection{"文件过大（" + std::to_string(size / 1048576) + " MB），内置预览上限为 512 MB；请使用系统程序打开。"};
  }
  return size;
}

}  // namespace

Outcome<platform::ByteBuffer> read_file_bytes(const std::string& path, std::uint64_t limit) {
  std::variant<std::uint64_t, Rejection> size = previewed_size(path, limit);
  if (auto* rejection = std::get_if<Rejection>(&size)) return std::move(*rejection);
  // One byte past the limit is enough to notice a file that grew after its size was taken.
  platform::ByteBuffer bytes;
  if (auto failure = platform::read_regular_file(path, limit + 1, bytes)) return unreadable(path, *failure);
  if (bytes.size() > limit) return Rejection{"文件在读取期间增长并超过 512 MB 预览上限；请使用系统程序打开。"};
  if (!bytes.seal()) return write_failed(path);
  return bytes;
}

Outcome<platform::ByteBuffer> read_file_head(const std::string& path, std::uint64_t head, std::uint64_t limit) {
  std::variant<std::uint64_t, Rejection> size = previewed_size(path, limit);
  if (auto* rejection = std::get_if<Rejection>(&size)) return std::move(*rejection);
  // Never reads past the limit, however large a head is asked for.
  const std::uint64_t most = std::min(head, limit);
  platform::ByteBuffer bytes;
  if (auto failure = platform::read_regular_file(path, most, bytes)) return unreadable(path, *failure);
  const std::uint64_t read = bytes.size();
  // A short read means the file ended early, so the bytes read are its size. Otherwise the larger
  // of reported and read is used. Head 262145 of a 300000-byte file gives 300000; a file reporting
  // 0 that fills the head gives the bytes read.
  const std::uint64_t whole = read < most ? read : std::max(std::get<std::uint64_t>(size), read);
  std::array<char, FILE_SIZE_TRAILER> trailer{};
  // A size of 300000 (0x493E0) becomes the bytes e0 93 04 00 00 00 00 00.
  for (std::size_t i = 0; i < trailer.size(); ++i) trailer[i] = static_cast<char>((whole >> (8 * i)) & 0xff);
  if (!bytes.append({trailer.data(), trailer.size()}) || !bytes.seal()) return write_failed(path);
  return bytes;
}

}  // namespace tovalen::desktop
