/*
 * Builds the JSON body of one review request for a chat-completions service, and parses the
 * Retry-After wait used after an HTTP 429. The structured mode decides both the response_format
 * and whether the schema is also written into the system prompt. The user message carries the
 * batch's format, source hash, requirement and units.
 */
#include "review/chat_request.h"

#include <algorithm>

#include "review/answer_schema.h"

namespace tovalen {

const std::string_view REVIEW_SYSTEM_PROMPT =
    "你是 Tovalen 文档审校引擎。只能根据给定 units 报告问题，不能虚构位置。startUtf8/endUtf8 是 original 在 "
    "unit.text 中的 UTF-8 字节偏移，必须精确切出 original。如果不确定，requiresConfirmation 必须为 true。XLSX "
    "问题还必须给出 cell（如 A1）。不得返回 Markdown 代码块。";

const std::string_view kJsonObjectSchemaInstruction =
    "必须严格按如下 JSON 结构返回（顶层是 issues 数组，数组项只能含 schema 列出的字段，不得添加任何额外字段）：";

std::string review_system_prompt(std::string_view structured_mode) {
  std::string prompt(REVIEW_SYSTEM_PROMPT);
  // Only "json_object" gets the schema in the prompt, because its response_format, built below,
  // names no schema.
  if (structured_mode == "json_object") {
    prompt += "\n";
    prompt += kJsonObjectSchemaInstruction;
    prompt += "\n";
    prompt += review_answer_schema().dump();
  }
  return prompt;
}

std::string review_user_message(const ShadowDoc& batch, std::string_view requirement, std::string_view units_json) {
  std::string out = "文件格式：" + batch.format;
  out += "\n源文件 SHA-256：" + batch.source.sha256;
  out += "\n检查要求：";
  out += requirement;
  out += "\nunits JSON：";
  out += units_json;
  return out;
}

Result<std::string> build_review_request(const ShadowDoc& batch, std::string_view requirement,
                                         const ServiceConfig& config) {
  Result<std::string> units = units_to_json(batch.units);
  if (!units) return std::move(units).error();

  json response_format;
  // Any other mode, the empty one included, asks for a strict json_schema answer.
  if (config.structuredMode == "json_object") {
    response_format = {{"type", "json_object"}};
  } else {
    response_format = {{"type", "json_schema"},
                       {"json_schema", {{"name", "tovalen_review"}, {"schema", review_answer_schema()}, {"strict", true}}}};
  }
  json body = {
      {"messages",
       json::array({json{{"role", "system"}, {"content", review_system_prompt(config.structuredMode)}},
                    json{{"role", "user"}, {"content", review_user_message(batch, requirement, *units)}}})},
      {"model", config.model},
      {"response_format", std::move(response_format)},
  };
  // Cast to double so the value is written with a fraction, as 1.0 rather than 1.
  if (config.temperature) body["temperature"] = static_cast<double>(*config.temperature);
  try {
    // The strict error handler throws on text that is not valid UTF-8, and json_error turns that
    // throw into the bad_json result.
    return body.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return json_error(e);
  }
}

std::uint64_t retry_after_wait(const std::optional<std::string>& retry_after) {
  constexpr std::uint64_t kDefault = 5;
  constexpr std::uint64_t kCap = 30;
  if (!retry_after) return kDefault;
  std::string_view text = *retry_after;
  // A single byte outside printable ASCII and tab sends the whole header back to 5 seconds, for
  // example "7" followed by byte 0x80.
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (!((b >= 0x20 && b < 0x7F) || b == '\t')) return kDefault;
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return kDefault;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefault;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return kDefault;  // beyond 64 bits
    value = value * 10 + digit;
  }
  // Any value that fits in 64 bits is capped: "120" and even 18446744073709551615 give 30, while
  // one more digit overflows and gives 5.
  return std::min(value, kCap);
}

}  // namespace tovalen
