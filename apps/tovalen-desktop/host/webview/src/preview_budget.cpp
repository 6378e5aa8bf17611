#include "preview_budget.h"

#include <algorithm>

namespace tovalen::webview {
namespace {

// Addresses remembered per preview; past them a picture asked for again is charged again (and
// one refused again is counted again).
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

const PreviewBudgets::Account* PreviewBudgets::find(std::string_view id) const {
  const auto found = std::find_if(accounts_.begin(), accounts_.end(), [id](const auto& held) { return held.first == id; });
  return found == accounts_.end() ? nullptr : &found->second;
}

std::uint64_t PreviewBudgets::pictures_refused(std::string_view id) const {
  const Account* held = find(id);
  return held == nullptr ? 0 : held->refused;
}

std::uint64_t PreviewBudgets::fonts_refused(std::string_view id) const {
  const Account* held = find(id);
  return held == nullptr ? 0 : held->refused_fonts;
}

void PreviewBudgets::count_refused(std::uint64_t& count, std::unordered_set<std::string>& addresses, std::string_view address) {
  if (addresses.contains(std::string(address))) return;
  ++count;
  if (addresses.size() < kRememberedPictures) addresses.emplace(address);
}

PreviewRefusal PreviewBudgets::charge(std::string_view id, const PreviewAnswer& answer) {
  Account alone;
  Account& held = id.empty() ? alone : account(id);
  const PreviewRefusal refusal = check(held, answer);
  if (refusal != PreviewRefusal::None) {
    if (answer.picture) count_refused(held.refused, held.refused_pictures, answer.address);
    if (answer.font) count_refused(held.refused_fonts, held.refused_font_addresses, answer.address);
    return refusal;
  }
  ++held.answers;
  held.bytes += answer.bytes;
  if (answer.picture && !held.pictures.contains(std::string(answer.address))) {
    held.area += answer.pixels;
    ++held.pictures_charged;
    if (held.pictures.size() < kRememberedPictures) held.pictures.emplace(answer.address);
  }
  return PreviewRefusal::None;
}

PreviewRefusal PreviewBudgets::check(const Account& held, const PreviewAnswer& answer) {
  if (answer.text && answer.bytes > kPreviewTextBytes) return PreviewRefusal::TextTooLarge;
  if (answer.font && answer.bytes > kPreviewFontBytes) return PreviewRefusal::FontTooLarge;
  if (held.answers > 0 && answer.bytes > kPreviewAnswerBytes) return PreviewRefusal::AnswerTooLarge;
  if (answer.picture) {
    if (!answer.measured) return PreviewRefusal::PictureUnmeasured;
    if (answer.pixels > kPreviewPictureArea) return PreviewRefusal::PictureTooLarge;
  }
  if (answer.picture && !held.pictures.contains(std::string(answer.address))) {
    if (answer.pixels > kPreviewPicturesArea - held.area) return PreviewRefusal::PicturesTooLarge;
    if (held.pictures_charged >= kPreviewPictures) return PreviewRefusal::TooManyPictures;
  }
  if (answer.bytes > kPreviewBytes - held.bytes) return PreviewRefusal::TooManyBytes;
  return PreviewRefusal::None;
}

}  // namespace tovalen::webview
