/*
 * Converts the AI settings between the settings file's text, the AiSettings record and the JSON
 * the page sends or receives. Reading a file and reading the page's input share one member reader,
 * so both accept the same types, and optional members that are absent keep the record's member
 * defaults. A file that breaks any rule yields no record at all, and the loaders then use the
 * whole default set. Validation is separate and runs only on save or before a review, so a loaded
 * record may still hold values that validation refuses.
 */
#include "desktop/stores/ai_settings.h"

#include <array>

#include "desktop/json_type_text.h"
#include "desktop/stores/strict_json.h"
#include "lib/utf8.h"
#include "platform/files.h"

namespace tovalen::desktop {
namespace {

// Only a repeat of one of these keys makes the file unusable; an unknown key that appears twice is
// tolerated, like any other unknown key.
constexpr std::array<std::string_view, 6> kSettingKeys{"provider",    "model",          "endpoint",
                                                       "timeoutSecs", "structuredMode", "temperature"};

// The settings file nests no deeper than the JSON reader allows the whole text to.
constexpr int kSettingsMaxDepth = 128;

// A whole number that fits 64 bits unsigned ("-0" included, which reads as zero).
bool is_unsigned_number(const json& v) {
  // A negative integer is refused here rather than wrapped by the unsigned read: -3 gives false,
  // while 0 and 3 give true.
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

// One AiSettings member read from an object, by the rules that the file and the page's input
// share; the error text of the first member that does not fit.
std::optional<std::string> read_settings_members(const json& object, AiSettings& out) {
  // The three strings are required: the first one that is absent or not a string ends the read
  // with its error, and the later ones are not looked at.
  for (auto [key, target] : {std::pair{"provider", &out.provider}, {"model", &out.model}, {"endpoint", &out.endpoint}}) {
    const auto it = object.find(key);
    if (it == object.end()) return json_missing_field(key);
    if (!it->is_string()) return json_type_error(*it, "a string");
    *target = it->get<std::string>();
  }
  // An absent timeoutSecs keeps what `out` already holds, which is 120 for a default-built record.
  if (const auto it = object.find("timeoutSecs"); it != object.end()) {
    if (!is_unsigned_number(*it)) return json_type_error(*it, "u64");
    out.timeoutSecs = it->get<std::uint64_t>();
  }
  if (const auto it = object.find("structuredMode"); it != object.end()) {
    if (!it->is_string()) return json_type_error(*it, "a string");
    out.structuredMode = it->get<std::string>();
  }
  // A null temperature counts as absent, matching the null that the file text writes when there is
  // none.
  if (const auto it = object.find("temperature"); it != object.end() && !it->is_null()) {
    if (!it->is_number()) return json_type_error(*it, "f64");
    out.temperature = it->get<double>();
  }
  return std::nullopt;
}

}  // namespace

AiSettings default_ai_settings() {
  return AiSettings{"OpenAI-compatible", "gpt-4.1-mini", "https://api.openai.com/v1/chat/completions", 120,
                    "json_schema",       std::nullopt};
}

std::optional<AiSettings> ai_settings_parse(std::string_view text) {
  const std::optional<StrictObject> read = read_strict_object(text, kSettingsMaxDepth);
  if (!read) return std::nullopt;
  for (const std::string& key : read->repeated_keys) {
    for (std::string_view known : kSettingKeys) {
      if (key == known) return std::nullopt;
    }
  }
  AiSettings settings;
  // The member reader's error text is dropped here: callers only learn that the text is unusable.
  if (read_settings_members(read->object, settings)) return std::nullopt;
  return settings;
}

AiSettings ai_settings_from_text(std::string_view text) { return ai_settings_parse(text).value_or(default_ai_settings()); }

AiSettings ai_settings_load(const std::string& path) {
  std::string text;
  // Any read error, a missing file among them, gives the defaults without parsing.
  if (tovalen::platform::read_whole_file(path, text)) return default_ai_settings();
  return ai_settings_from_text(text);
}

std::optional<std::string> ai_settings_validate(const AiSettings& s) {
  if (!utf8::has_non_white_space(s.provider) || !utf8::has_non_white_space(s.model) ||
      !utf8::has_non_white_space(s.endpoint)) {
    return "服务商、模型和接口地址不能为空";
  }
  // Both bounds are inclusive: 5 and 600 pass, while 4 and 601 fail.
  if (s.timeoutSecs < 5 || s.timeoutSecs > 600) return "超时时间必须在 5 到 600 秒之间";
  if (s.structuredMode != "json_schema" && s.structuredMode != "json_object") {
    return "结构化输出模式只能是 json_schema 或 json_object";
  }
  // Written so that a NaN fails too.
  if (s.temperature && !(*s.temperature >= 0.0 && *s.temperature <= 2.0)) return "temperature 必须在 0 到 2 之间";
  return std::nullopt;
}

std::optional<std::string> ai_settings_file_text(const AiSettings& s) {
  // An ordered object keeps the insertion order below, and that order becomes the order of the
  // file's keys.
  ordered_json file = ordered_json::object();
  file["provider"] = s.provider;
  file["model"] = s.model;
  file["endpoint"] = s.endpoint;
  file["timeoutSecs"] = s.timeoutSecs;
  file["structuredMode"] = s.structuredMode;
  file["temperature"] = s.temperature ? ordered_json(*s.temperature) : ordered_json(nullptr);
  return to_pretty_json(file);
}

json ai_settings_view_json(const AiSettings& s, bool has_api_key) {
  return json{{"endpoint", s.endpoint},
              {"hasApiKey", has_api_key},
              {"model", s.model},
              {"provider", s.provider},
              {"structuredMode", s.structuredMode},
              {"temperature", s.temperature ? json(*s.temperature) : json(nullptr)},
              {"timeoutSecs", s.timeoutSecs}};
}

std::variant<AiSettingsInput, std::string> read_ai_settings_input(json& value) {
  if (!value.is_object()) return json_type_error(value, "struct AiSettingsInput");
  AiSettingsInput input;
  if (auto error = read_settings_members(value, input.settings)) return *error;
  if (const auto it = value.find("apiKey"); it != value.end() && !it->is_null()) {
    if (!it->is_string()) return json_type_error(*it, "a string");
    input.apiKey.emplace();
    // The swap takes the key's characters out of `value` without copying them, so the page's JSON
    // is left with an empty string under apiKey.
    input.apiKey->buffer().swap(it->get_ref<json::string_t&>());
  }
  if (const auto it = value.find("clearApiKey"); it != value.end()) {
    if (!it->is_boolean()) return json_type_error(*it, "a boolean");
    // clearApiKey is optional and stays false when absent.
    input.clearApiKey = it->get<bool>();
  }
  return input;
}

}  // namespace tovalen::desktop
