/*
 * Tests the AI settings functions. Loading from text either takes the whole file or falls back to
 * the defaults entire. Validation reports the first broken rule in a fixed order. The written file
 * reads back equal to the settings it came from, and the page's view adds hasApiKey. Reading the
 * page's record answers typed error texts and moves the API key out of the record.
 */
#include "desktop/stores/ai_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovalen::desktop {
namespace {

// The three required keys without braces, so each case can splice extra members after them.
const std::string kThree = R"("provider": "p", "model": "m", "endpoint": "https://e/v1")";

// Settings equal to what kThree loads to: 120 seconds, json_schema and no temperature are what the
// loader fills in for absent keys, as the first case shows.
AiSettings three(std::uint64_t timeout = 120, std::string mode = "json_schema", std::optional<double> t = {}) {
  return AiSettings{"p", "m", "https://e/v1", timeout, std::move(mode), t};
}

// Every expected result below is either the file's settings or default_ai_settings() whole, never
// a mix of the two.
TEST(AiSettingsLoad, UsesTheFileOnlyWhenAllOfItIsUsable) {
  const AiSettings defaults = default_ai_settings();
  // Among the cases, -0 reads as 0 while -1, 1.5 and 1e2 are refused, and an integer temperature 1
  // reads as 1.0. A repeated unknown key is skipped, but a repeated settings key refuses the file.
  // Null passes for temperature but not for timeoutSecs or structuredMode. timeoutSecs 3 loads
  // although validation refuses it, so loading checks types, not ranges. Depth counts the outer
  // object: 127 brackets inside it make 128 levels and load, while 128 make 129 and do not.
  const struct {
    const char* name;
    std::string text;
    AiSettings expected;
  } cases[] = {
      {"only the required three", "{" + kThree + "}", three()},
      {"all six", "{" + kThree + R"(, "timeoutSecs": 30, "structuredMode": "json_object", "temperature": 0.5})",
       three(30, "json_object", 0.5)},
      {"an integer temperature", "{" + kThree + R"(, "temperature": 1})", three(120, "json_schema", 1.0)},
      {"temperature null", "{" + kThree + R"(, "temperature": null})", three()},
      {"unknown keys are skipped", "{" + kThree + R"(, "extra": [1, {"x": null}], "extra": 2})", three()},
      {"an unusable value is kept as loaded", "{" + kThree + R"(, "timeoutSecs": 3})", three(3)},
      {"negative zero", "{" + kThree + R"(, "timeoutSecs": -0})", three(0)},
      {"byte-order mark", "\xEF\xBB\xBF{" + kThree + "}", defaults},
      {"trailing comma", "{" + kThree + ",}", defaults},
      {"a second object", "{" + kThree + "}{}", defaults},
      {"no endpoint", R"({"provider": "p", "model": "m"})", defaults},
      {"a settings key twice", "{" + kThree + R"(, "model": "m2"})", defaults},
      {"timeoutSecs negative", "{" + kThree + R"(, "timeoutSecs": -1})", defaults},
      {"timeoutSecs with a fraction", "{" + kThree + R"(, "timeoutSecs": 1.5})", defaults},
      {"timeoutSecs with an exponent", "{" + kThree + R"(, "timeoutSecs": 1e2})", defaults},
      {"timeoutSecs past 64 bits", "{" + kThree + R"(, "timeoutSecs": 18446744073709551616})", defaults},
      {"timeoutSecs null", "{" + kThree + R"(, "timeoutSecs": null})", defaults},
      {"temperature as text", "{" + kThree + R"(, "temperature": "0.5"})", defaults},
      {"provider not a text", R"({"provider": 1, "model": "m", "endpoint": "e"})", defaults},
      {"structuredMode null", "{" + kThree + R"(, "structuredMode": null})", defaults},
      {"keys are case-sensitive", R"({"Provider": "p", "model": "m", "endpoint": "e"})", defaults},
      {"not UTF-8", "{\"provider\": \"\xC0\", \"model\": \"m\", \"endpoint\": \"e\"}", defaults},
      {"nesting 128 deep", "{" + kThree + ", \"x\": " + std::string(127, '[') + std::string(127, ']') + "}", three()},
      {"nesting 129 deep", "{" + kThree + ", \"x\": " + std::string(128, '[') + std::string(128, ']') + "}", defaults},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ai_settings_from_text(c.text), c.expected) << c.name;
  }
  // A missing file is not an error to the caller: it loads as the defaults.
  EXPECT_EQ(ai_settings_load("/nonexistent/ai-settings.json"), defaults);
}

// ai_settings_validate answers the message of the first rule broken, checking blank names, then
// the timeout, then the mode, then the temperature; none when all hold.
TEST(AiSettingsValidate, RulesInOrder) {
  const std::string kBlank = "服务商、模型和接口地址不能为空";
  const std::string kTimeout = "超时时间必须在 5 到 600 秒之间";
  const std::string kMode = "结构化输出模式只能是 json_schema 或 json_object";
  const std::string kTemperature = "temperature 必须在 0 到 2 之间";
  const auto with = [](auto change) {
    AiSettings s = three();
    change(s);
    return s;
  };
  // Blank means only white space, tabs and the ideographic space included. The ranges 5 to 600 and
  // 0 to 2 include both ends, and nextafter gives the nearest double just past each end. NaN fails
  // the temperature range, and the mode must match exactly, case and spaces included.
  const struct {
    const char* name;
    AiSettings settings;
    std::string message;  // "" when valid
  } cases[] = {
      {"defaults", default_ai_settings(), ""},
      {"spaces around a name", with([](AiSettings& s) { s.provider = "  p  "; }), ""},
      {"provider of spaces", with([](AiSettings& s) { s.provider = " \t "; }), kBlank},
      {"model of ideographic spaces", with([](AiSettings& s) { s.model = "\xE3\x80\x80"; }), kBlank},
      {"empty endpoint", with([](AiSettings& s) { s.endpoint = ""; }), kBlank},
      {"blank beats a bad timeout", with([](AiSettings& s) { s.model = ""; s.timeoutSecs = 1; }), kBlank},
      {"timeout 5", three(5), ""},
      {"timeout 600", three(600), ""},
      {"timeout 4", three(4), kTimeout},
      {"timeout 601", three(601), kTimeout},
      {"timeout beats the mode", three(0, "x"), kTimeout},
      {"json_object", three(120, "json_object"), ""},
      {"mode in capitals", three(120, "JSON_SCHEMA"), kMode},
      {"mode with a leading space", three(120, " json_schema"), kMode},
      {"temperature 0", three(120, "json_schema", 0.0), ""},
      {"temperature 2", three(120, "json_schema", 2.0), ""},
      {"temperature below 0", three(120, "json_schema", std::nextafter(0.0, -1.0)), kTemperature},
      {"temperature above 2", three(120, "json_schema", std::nextafter(2.0, 3.0)), kTemperature},
      {"temperature NaN", three(120, "json_schema", std::nan("")), kTemperature},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ai_settings_validate(c.settings).value_or(""), c.message) << c.name;
  }
}

// The file lists keys in field order, not sorted, with a two-space indent and no final line break;
// a whole temperature keeps its decimal point, as 1.0.
TEST(AiSettingsFile, IsWrittenInFieldOrderAndReadsBack) {
  EXPECT_EQ(*ai_settings_file_text(three(30, "json_object", 1.0)),
            "{\n  \"provider\": \"p\",\n  \"model\": \"m\",\n  \"endpoint\": \"https://e/v1\",\n"
            "  \"timeoutSecs\": 30,\n  \"structuredMode\": \"json_object\",\n  \"temperature\": 1.0\n}");
  // An absent temperature is written as null, which the loader accepts.
  EXPECT_NE(ai_settings_file_text(three())->find("\"temperature\": null\n}"), std::string::npos);
  // Doubles needing up to 17 significant digits, such as 0.30000000000000004, must read back
  // equal.
  for (double t : {0.1, 0.7, 1.9999999999999998, 0.30000000000000004}) {
    const AiSettings s = three(120, "json_schema", t);
    EXPECT_EQ(ai_settings_from_text(*ai_settings_file_text(s)), s) << t;
  }
  EXPECT_NE(ai_settings_file_text(three(120, "json_schema", 0.1))->find("\"temperature\": 0.1\n"), std::string::npos);
  // A quote, a backslash and a line break inside names are escaped on writing and restored on
  // reading.
  const AiSettings chinese{"服务\"商\\", "模型\n", "https://e/v1", 120, "json_schema", {}};
  EXPECT_EQ(ai_settings_from_text(*ai_settings_file_text(chinese)), chinese);
}

// Unlike the file, the view sorts its keys ascending and adds hasApiKey from the second argument.
TEST(AiSettingsView, KeysAscendingWithHasApiKey) {
  EXPECT_EQ(ai_settings_view_json(default_ai_settings(), false).dump(),
            R"({"endpoint":"https://api.openai.com/v1/chat/completions","hasApiKey":false,"model":"gpt-4.1-mini",)"
            R"("provider":"OpenAI-compatible","structuredMode":"json_schema","temperature":null,"timeoutSecs":120})");
  EXPECT_EQ(ai_settings_view_json(three(9, "json_object", 1.0), true).dump(),
            R"({"endpoint":"https://e/v1","hasApiKey":true,"model":"m","provider":"p",)"
            R"("structuredMode":"json_object","temperature":1.0,"timeoutSecs":9})");
}

TEST(AiSettingsInput, ReadsThePagesRecord) {
  const json base = {{"provider", "p"}, {"model", "m"}, {"endpoint", "https://e/v1"}};
  // Overlays the changes on the three required keys: update replaces keys that are there and adds
  // the rest.
  const auto read = [&](json changes) {
    json v = base;
    v.update(changes);
    return read_ai_settings_input(v);
  };
  const auto error_of = [](const std::variant<AiSettingsInput, std::string>& r) {
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
  };

  json page = base;
  // Every optional field, spaces around the key, and an unknown key x that is ignored.
  page.update(json{{"timeoutSecs", 30}, {"temperature", 0.5}, {"apiKey", " sk-a-page-key-on-the-heap "}, {"clearApiKey", true}, {"x", 1}});
  // Where the key's characters live before the read, to compare with the read key's text.
  const char* page_key = page["apiKey"].get_ref<const std::string&>().data();
  auto full = read_ai_settings_input(page);
  ASSERT_EQ(error_of(full), "");
  const AiSettingsInput& in = std::get<AiSettingsInput>(full);
  // structuredMode was not given, so json_schema fills it.
  EXPECT_EQ(in.settings, three(30, "json_schema", 0.5));
  ASSERT_TRUE(in.apiKey);
  EXPECT_EQ(in.apiKey->view(), " sk-a-page-key-on-the-heap ");
  EXPECT_EQ(in.apiKey->view().data(), page_key);  // the page's text itself, not a copy of it
  // After the read the record's key is empty: its text was moved out, not copied.
  EXPECT_EQ(page["apiKey"], "");
  EXPECT_TRUE(in.clearApiKey);

  auto bare = read(json::object());
  ASSERT_EQ(error_of(bare), "");
  EXPECT_FALSE(std::get<AiSettingsInput>(bare).apiKey);
  EXPECT_FALSE(std::get<AiSettingsInput>(bare).clearApiKey);
  // A null apiKey counts as absent, though null for timeoutSecs or clearApiKey is an error.
  EXPECT_FALSE(std::get<AiSettingsInput>(read({{"apiKey", nullptr}})).apiKey);

  struct {
    json value;
    std::string error;
  } errors[] = {
      {"x", "invalid type: string \"x\", expected struct AiSettingsInput"},
      {json::array(), "invalid type: sequence, expected struct AiSettingsInput"},
      {json{{"model", "m"}, {"endpoint", "e"}}, "missing field `provider`"},
      {json{{"provider", "p"}, {"model", 5}, {"endpoint", "e"}}, "invalid type: integer `5`, expected a string"},
  };
  for (auto& e : errors) EXPECT_EQ(error_of(read_ai_settings_input(e.value)), e.error) << e.value.dump();
  // timeoutSecs must be a non-negative integer: a fraction is the wrong type, a negative integer
  // the wrong value.
  EXPECT_EQ(error_of(read({{"timeoutSecs", 1.5}})), "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(error_of(read({{"timeoutSecs", -3}})), "invalid value: integer `-3`, expected u64");
  EXPECT_EQ(error_of(read({{"timeoutSecs", nullptr}})), "invalid type: null, expected u64");
  EXPECT_EQ(error_of(read({{"apiKey", 5}})), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(error_of(read({{"clearApiKey", "yes"}})), "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(error_of(read({{"clearApiKey", nullptr}})), "invalid type: null, expected a boolean");
  EXPECT_EQ(error_of(read({{"temperature", "hot"}})), "invalid type: string \"hot\", expected f64");
}

}  // namespace
}  // namespace tovalen::desktop
