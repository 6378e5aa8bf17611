#include "preview_budget.h"

#include <algorithm>

namespace tovalen::webview {
namespace {

// Addresses remembered per preview; past them a picture asked for again is charged again.
constexpr std::size_t kRememberedPictures = 4096;

}  // namespace

PreviewBudgets::Account& PreviewBudgets::account(std::string_view id) {
  const auto found = std::find_if(accounts_.begin(), accounts_.end(), [id](const auto& held) { return held.first == id; });
  if (found != accounts_.end()) {
    accounts_.splice(accounts_.begin(), accounts_, found);
  } else {
    if (accounts_.size() >= kRemembered) accounts_.pop_back();
    accounts_.emplace_front(std::string(id), Account{});
  }
  return accounts_.front().second;
}

std::string PreviewBudgets::scope_folder(std::string_view id, std::string_view folder) {
  if (id.empty()) return std::string(folder);
  Account& held = account(id);
  if (held.folder.empty()) held.folder = folder;
  return folder.starts_with(held.folder) ? held.folder : std::string(folder);
}

PreviewRefusal PreviewBudgets::charge(std::string_view id, const PreviewAnswer& answer) {
  Account alone;
  Account& held = id.empty() ? alone : account(id);
  if (answer.text && answer.bytes > kPreviewTextBytes) return PreviewRefusal::TextTooLarge;
  if (held.answers > 0 && answer.bytes > kPreviewAnswerBytes) return PreviewRefusal::AnswerTooLarge;
  std::uint64_t area = 0;
  if (answer.picture) {
    if (!answer.measured) return PreviewRefusal::PictureUnmeasured;
    if (answer.area > kPreviewPictureArea) return PreviewRefusal::PictureTooLarge;
    if (!held.pictures.contains(std::string(answer.address))) area = answer.area;
    if (area > kPreviewPictureArea - held.area) return PreviewRefusal::PicturesTooLarge;
  }
  if (answer.bytes > kPreviewBytes - held.bytes) return PreviewRefusal::TooManyBytes;
  ++held.answers;
  held.bytes += answer.bytes;
  if (area > 0) {
    held.area += area;
    if (held.pictures.size() < kRememberedPictures) held.pictures.emplace(answer.address);
  }
  return PreviewRefusal::None;
}

}  // namespace tovalen::webview
