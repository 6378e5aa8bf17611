// What the page sends the window layer: request paths of the page and local-file origins, the
// Range header of a local-file request, and the argument object of a framework-service call.
// The first byte picks which; the rest is the input. Decoded paths are valid UTF-8, a partial
// range lies inside the file, and every framework call is answered exactly once.
#include <vector>

#include "byte_range.h"
#include "framework_services.h"
#include "fuzz_support.h"
#include "ipc_request.h"
#include "lib/utf8.h"
#include "page_serving.h"
#include "percent_encoding.h"

namespace {

using namespace tovalen::webview;

struct AnswerAll final : DialogService, PathOpener {
  void open(const OpenDialogRequest&, DialogDone done) override { done(DialogResult{}); }
  void save(const SaveDialogRequest&, DialogDone done) override { done(DialogResult{}); }
  void confirm(const QuestionRequest&, DialogDone done) override { done(DialogResult{}); }
  void message(const QuestionRequest&, DialogDone done) override { done(DialogResult{}); }
  void prompt(const PromptRequest&, DialogDone done) override { done(DialogResult{}); }
  void open_path(const std::string&, std::function<void(std::optional<std::string>)> done) override { done({}); }
};

constexpr const char* kCommands[] = {"plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|confirm",
                                     "plugin:dialog|prompt", "plugin:opener|open_path"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input = tovalen::fuzz::as_text(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      FUZZ_CHECK(tovalen::utf8::is_valid(clean_page_path(input)));
      FUZZ_CHECK(tovalen::utf8::is_valid(percent_decode_utf8_lossy(input)));
      if (const auto command = ipc_command_name(input)) FUZZ_CHECK(!command->empty());
      break;
    }
    case 1: {
      for (std::uint64_t file_size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4096}, ~std::uint64_t{0}}) {
        const RangeAnswer range = answer_range(input, file_size);
        if (range.kind == RangeAnswer::Partial) {
          FUZZ_CHECK(range.length > 0);
          FUZZ_CHECK(range.first < file_size);
          FUZZ_CHECK(range.length <= file_size - range.first);
        }
      }
      break;
    }
    default: {
      static const AssetTable no_assets{};
      static const auto context = build_app_context(no_assets);
      AnswerAll services;
      for (const char* command : kCommands) {
        int answers = 0;
        serve_framework_call(*context, FrameworkServices{services, services}, "main", true, command,
                             CallPayload{data[0] % 4 == 3, input}, [&](CallAnswer) { ++answers; });
        FUZZ_CHECK(answers == 1);
      }
      break;
    }
  }
  return 0;
}
