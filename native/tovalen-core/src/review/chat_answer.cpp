/*
 * Reads a chat-completion response body into validated issues. The body is parsed as JSON, and the
 * message content string is found and parsed again as JSON. That value is read as the AI payload,
 * capped in count and checked against the batch snapshot. Each stage that fails returns an input
 * error with its own code.
 */
#include "review/chat_answer.h"

#include "lib/json_parse_failure.h"
#include "review/issue_validation.h"

namespace tovalen {
namespace {

// The value at /choices/0/message/content, read as a JSON pointer reads it: object members by
// key, array elements by index.
const json* message_content(const json& root) {
  const json* node = &root;
  // For {"choices":[{"message":{"content":"…"}}]} this ends at the content string; an object under
  // "choices" that has a key "0" is also followed.
  for (std::string_view token : {"choices", "0", "message", "content"}) {
    if (node->is_object()) {
      const auto it = node->find(token);
      if (it == node->end()) return nullptr;
      node = &*it;
    } else if (node->is_array() && token == "0") {
      // An empty choices array means there is no content.
      if (node->empty()) return nullptr;
      node = &(*node)[0];
    } else {
      return nullptr;
    }
  }
  return node;
}

Result<json> parse(std::string_view text, std::string_view code, std::string_view message_prefix) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return input_error(code, std::string(message_prefix) + json_parse_failure(text, e));
  }
}

}  // namespace

Result<std::vector<Issue>> read_chat_answer(std::string_view body, const ShadowDoc& batch) {
  Result<json> root = parse(body, "ai_response_invalid_json", "AI 响应不是合法 JSON：");
  if (!root) return std::move(root).error();

  const json* content = message_content(*root);
  if (content == nullptr || !content->is_string()) {
    return input_error("ai_response_missing_content", "AI 响应缺少 choices[0].message.content");
  }

  // The content is itself JSON text, so it needs a second parse.
  Result<json> payload_value =
      parse(content->get_ref<const std::string&>(), "ai_response_schema_error", "AI 结构化内容无法解析：");
  if (!payload_value) return std::move(payload_value).error();

  Read<AiPayload> payload = read_ai_payload(*payload_value);
  if (const auto* text = std::get_if<std::string>(&payload)) {
    return input_error("ai_response_schema_error", "AI 问题数据不符合约定：" + *text);
  }
  const std::vector<AiIssue>& issues = std::get<AiPayload>(payload).issues;
  // The count is checked before validation, so an oversized answer is refused without checking
  // each issue.
  if (issues.size() > kMaxIssuesPerAnswer) {
    return input_error("ai_response_schema_error", "AI 返回问题数超过 10000，已拒绝处理");
  }
  return validate_ai_issues(issues, batch);
}

// True for the three codes read_chat_answer gives to a body whose form it cannot read.
bool is_unusable_answer(const CoreError& error) {
  return error.code == "ai_response_invalid_json" || error.code == "ai_response_missing_content" ||
         error.code == "ai_response_schema_error";
}

}  // namespace tovalen
