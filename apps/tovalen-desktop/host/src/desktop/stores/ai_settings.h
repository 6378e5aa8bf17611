// The AI service settings: the record, its file text, the strict loader that falls back to the
// built-in defaults as a whole, validation, the settings view and the page's input record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/secret_text.h"
#include "lib/json_text.h"

namespace tovalen::desktop {

struct AiSettings {
  std::string provider;
  std::string model;
  std::string endpoint;
  std::uint64_t timeoutSecs = 120;
  std::string structuredMode = "json_schema";
  std::optional<double> temperature;
  bool operator==(const AiSettings&) const = default;
};

// The built-in defaults, used whenever the settings file cannot be used.
AiSettings default_ai_settings();

// The settings a file's text holds, or the defaults when the text is unusable in any part
// (never a mix): a repeated settings key, a missing provider, model or endpoint, a value of the
// wrong type, invalid JSON or UTF-8, a byte-order mark, content after the object, nesting
// deeper than 128. Unknown keys are skipped with their values.
AiSettings ai_settings_from_text(std::string_view text);
// The same, with none for an unusable text.
std::optional<AiSettings> ai_settings_parse(std::string_view text);

// The same from a file; a missing or unreadable file gives the defaults.
AiSettings ai_settings_load(const std::string& path);

// None when the settings may be used for a review, else the Chinese message of the first rule
// that fails.
std::optional<std::string> ai_settings_validate(const AiSettings& settings);

// The file text: the six keys in their order, pretty JSON, temperature always written (null
// when absent). None when a text is not valid UTF-8.
std::optional<std::string> ai_settings_file_text(const AiSettings& settings);

// The settings view answered to the page: the six settings and hasApiKey, keys ascending.
json ai_settings_view_json(const AiSettings& settings, bool has_api_key);

// The argument `input` of ai_settings_set.
struct AiSettingsInput {
  AiSettings settings;
  std::optional<SecretText> apiKey;  // absent or null: no key given
  bool clearApiKey = false;
};

// The record, or the JSON reader's error text ("invalid type: ..., expected ...",
// "missing field `provider`"). A text under `apiKey` is moved into the record, not copied: the
// value keeps an empty text there.
std::variant<AiSettingsInput, std::string> read_ai_settings_input(json& value);

}  // namespace tovalen::desktop
