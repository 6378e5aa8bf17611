// What the local-file origin has served to one preview: a file shown in the panel, the page it
// is, everything that page loads and every page reached from it by a link. Each preview is
// held to a total of bytes and of decoded picture area, so that a small page cannot make the
// window stream and decode without end by naming large files, or one file many times; and its
// pages load files from the folder of the file shown and below.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace tovalen::webview {

// Bytes served to one preview in all.
inline constexpr std::uint64_t kPreviewBytes = std::uint64_t{256} << 20;
// Bytes of any one answer to a preview but its first (the file the panel shows): the web view
// digests a file in pieces of a few kilobytes whose cost grows with what came before, so a
// 60 MB picture keeps it busy for some 4 s of processor time, and a 200 MB one for 30 s.
inline constexpr std::uint64_t kPreviewAnswerBytes = std::uint64_t{64} << 20;
// Decoded pixels of any one picture (its area, for every frame of an animation, weighed for a
// progressive JPEG): about 400 MB once decoded. The page's own picture viewer holds a picture to
// the same figure.
inline constexpr std::uint64_t kPreviewPictureArea = 100'000'000;
// Decoded pixels of one preview's pictures in all: some 800 MB were they all shown at once. The
// web view discards the decoded pixels of pictures out of view, so a page of photos costs what
// is in view; but a page can lay all its pictures out in view, small, and each is decoded whole.
// Twelve photos of 4000 × 3000 fit.
inline constexpr std::uint64_t kPreviewPicturesArea = 200'000'000;
// Pictures of one preview in all, however small: the web view spends some 20 KB and 2 ms on
// each picture it asks for, whatever its size.
inline constexpr std::uint64_t kPreviewPictures = 1000;
// The most bytes of one text answer (a page, a style sheet) served to a preview: laid out, a
// page of paragraphs costs the web view some 75 times its bytes. The web-page viewer shows a
// larger page as text.
inline constexpr std::uint64_t kPreviewTextBytes = std::uint64_t{8} << 20;

// Bytes of one font served to a preview. The web view takes a font in and parses it whole on the
// page's thread: a font of 60 MB held that thread for two gaps of 5–6 s, while a CJK web font of
// 10–20 MB costs it a second or less. A larger font is not served: the page falls back to the
// window's own fonts, and the panel says so.
inline constexpr std::uint64_t kPreviewFontBytes = std::uint64_t{24} << 20;

enum class PreviewRefusal {
  None,
  TooManyBytes,       // the preview's bytes would pass kPreviewBytes
  AnswerTooLarge,     // an answer after the preview's first larger than kPreviewAnswerBytes
  TextTooLarge,       // one text answer larger than kPreviewTextBytes
  PictureTooLarge,    // one picture larger than kPreviewPictureArea
  PicturesTooLarge,   // the preview's pictures would pass kPreviewPicturesArea
  TooManyPictures,    // the preview's pictures would pass kPreviewPictures
  PictureUnmeasured,  // a picture whose size its header does not tell
  FontTooLarge,       // one font larger than kPreviewFontBytes
};

// One answer as the budget sees it.
struct PreviewAnswer {
  std::string_view address;  // the request's address: a picture asked for again is not decoded again
  std::uint64_t bytes = 0;   // what the answer carries
  bool text = false;         // a text type, which the web view parses or lays out
  bool picture = false;      // bytes the web view would decode as a picture
  bool measured = false;     // the picture's size is known
  std::uint64_t pixels = 0;  // the pixels it decodes to (PictureHeader::decoded_pixels)
  bool font = false;         // bytes the web view would parse as a font (is_web_font)
};

class PreviewBudgets {
 public:
  // Charges `answer` to the preview `id` and answers None, or leaves the preview's account as it
  // was and answers why the answer is refused. A picture is charged once per address.
  // An empty `id` (an address of no preview) holds the answer to the bounds of a preview's
  // first answer alone.
  PreviewRefusal charge(std::string_view id, const PreviewAnswer& answer);

  // The folder address from which a document of the preview `id`, whose own folder address is
  // `folder`, may load files: the folder of the preview's first answer (the file the panel
  // shows) when `folder` lies within it, so that a page reached by a link loads its site's files
  // as the first page does ("../css/site.css" from a page in a sub-folder); else `folder`.
  std::string scope_folder(std::string_view id, std::string_view folder);

  // How many pictures (addresses) the preview `id` has been refused, so that the panel can say
  // what its page does not show.
  std::uint64_t pictures_refused(std::string_view id) const;
  // How many fonts (addresses) the preview `id` has been refused, for the same notice.
  std::uint64_t fonts_refused(std::string_view id) const;

  // How many previews are remembered; the least recently used is forgotten first.
  static constexpr std::size_t kRemembered = 64;

 private:
  struct Account {
    std::string folder;  // of the preview's first answer
    std::uint64_t answers = 0;
    std::uint64_t bytes = 0;
    std::uint64_t area = 0;
    std::uint64_t pictures_charged = 0;
    std::unordered_set<std::string> pictures;  // addresses whose pixels have been charged
    std::uint64_t refused = 0;
    std::unordered_set<std::string> refused_pictures;  // addresses counted in `refused`
    std::uint64_t refused_fonts = 0;
    std::unordered_set<std::string> refused_font_addresses;  // addresses counted in `refused_fonts`
  };
  static PreviewRefusal check(const Account& held, const PreviewAnswer& answer);
  // Counts `address` once in `count`, remembering it in `addresses` while there is room.
  static void count_refused(std::uint64_t& count, std::unordered_set<std::string>& addresses, std::string_view address);
  const Account* find(std::string_view id) const;
  Account& account(std::string_view id);

  // Most recently used first; a list so that an account stays where it is while others come and
  // go, and searched in order, as there are few.
  std::list<std::pair<std::string, Account>> accounts_;
};

}  // namespace tovalen::webview
