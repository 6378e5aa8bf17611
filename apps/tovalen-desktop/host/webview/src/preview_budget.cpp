#include "preview_budget.h"

namespace tovalen::webview {
namespace {

// Addresses remembered per preview; past them a picture asked for again is charged again.
constexpr std::size_t kRememberedPictures = 4096;

}  // namespace

PreviewBudgets::Account& PreviewBudgets::account(std::string_view id) {
  const std::string key(id);
  auto found = accounts_.find(key);
  if (found != accounts_.end()) {
    order_.splice(order_.begin(), order_, found->second.second);
    return found->second.first;
  }
  if (accounts_.size() >= kRemembered) {
    accounts_.erase(order_.back());
    order_.pop_back();
  }
  order_.push_front(key);
  return accounts_.emplace(key, std::make_pair(Account{}, order_.begin())).first->second.first;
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
