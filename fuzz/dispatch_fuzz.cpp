// The action entry with arbitrary JSON parameters, limited to the read-only actions. Any path
// the input names is replaced by one below a folder that does not exist, keeping only a short
// alphanumeric extension so that the format lookup still varies: the fuzzer never reaches a
// real file.
#include <array>
#include <cctype>

#include "action/dispatch.h"
#include "fuzz_support.h"

namespace {

using tovalen::json;

constexpr std::array<std::string_view, 4> kActions = {"document.formats", "agent.catalog", "document.diff",
                                                      "document.inspect"};
constexpr std::string_view kMissingFolder = "/nonexistent-tovalen-fuzz/missing";

std::string missing_path(const json& value) {
  std::string ext;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    const auto dot = text.rfind('.');
    if (dot != std::string::npos) {
      for (char c : text.substr(dot + 1)) {
        if (ext.size() == 8 || !std::isalnum(static_cast<unsigned char>(c))) break;
        ext += c;
      }
    }
  }
  return std::string(kMissingFolder) + (ext.empty() ? "" : "." + ext);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  if (size == 0) return 0;
  const std::string_view action = kActions[data[0] % kActions.size()];
  auto params = fuzz::as_json(fuzz::as_text(data + 1, size - 1));
  if (!params) return 0;
  if (params->is_object()) {
    for (const char* key : {"path", "before", "after"}) {
      if (params->contains(key)) (*params)[key] = missing_path((*params)[key]);
    }
  }
  const json envelope = dispatch(action, *params);
  FUZZ_CHECK(envelope.is_object() && envelope.contains("ok") && envelope["ok"].is_boolean());
  FUZZ_CHECK(envelope["action_id"] == action);
  return 0;
}
