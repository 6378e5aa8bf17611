#include "desktop/commands/file_bytes.h"

#include "desktop/platform/preview_file.h"

namespace tovalen::desktop {
namespace {

Rejection unreadable(const std::string& path, const platform::PreviewFailure& failure) {
  if (failure.step == platform::PreviewFailure::Step::NotRegular) return {"读不到 " + path + "：不是普通文件"};
  if (failure.step == platform::PreviewFailure::Step::Read) return {"读取 " + path + " 失败：" + failure.error.text()};
  return {"读不到 " + path + "：" + failure.error.text()};
}

}  // namespace

Outcome<platform::ByteBuffer> read_file_bytes(const std::string& path, std::uint64_t limit) {
  std::uint64_t size = 0;
  if (auto failure = platform::regular_file_size(path, size)) return unreadable(path, *failure);
  if (size > limit) {
    return Rejection{"文件过大（" + std::to_string(size / 1048576) + " MB），内置预览上限为 512 MB；请使用系统程序打开。"};
  }
  // One byte past the limit is enough to notice a file that grew after its size was taken.
  platform::ByteBuffer bytes;
  if (auto failure = platform::read_regular_file(path, limit + 1, bytes)) return unreadable(path, *failure);
  if (bytes.size() > limit) return Rejection{"文件在读取期间增长并超过 512 MB 预览上限；请使用系统程序打开。"};
  return bytes;
}

}  // namespace tovalen::desktop
