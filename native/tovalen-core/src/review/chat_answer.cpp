#include "review/chat_answer.h"

#include "review/issue_validation.h"

namespace tovalen {
namespace {

// The value at /choices/0/message/content, read as a JSON pointer reads it: object members by
// key, array elements by index.
const json* message_content(const json& root) {
  const json* node = &root;
  for (std::string_view token : {"choices", "0", "message", "content"}) {
    if (node->is_object()) {
      const auto it = node->find(token);
      if (it == node->end()) return nullptr;
      node = &*it;
    } else if (node->is_array() && token == "0") {
      if (node->empty()) return nullptr;
      node = &(*node)[0];
    } else {
      return nullptr;
    }
  }
  return node;
}

// Reads a text again, only to learn the token at which the reader gave up.
class StoppingToken final : public nlohmann::json_sax<json> {
 public:
  std::string token;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string& last_token, const nlohmann::detail::exception&) override {
    token = last_token;
    return false;
  }
};

// Tokens up to this length are quoted in the reader's description: enough for the "<" of an
// HTML page or a misspelt literal.
constexpr std::size_t kQuotedTokenBytes = 8;

// The reader's description of why `text` is not JSON. It quotes the token it stopped at, which
// is the service's own text and for a string runs from its opening quote to the fault, keys
// and all; a longer token is left out, since a cut through a key could not be masked later.
std::string parse_failure(std::string_view text, const json::exception& e) {
  std::string description = e.what();
  StoppingToken stop;
  json::sax_parse(text.begin(), text.end(), &stop);
  const std::string quoted = "; last read: '" + stop.token + "'";
  const std::size_t at = description.find(quoted);
  if (at != std::string::npos && stop.token.size() > kQuotedTokenBytes) description.erase(at, quoted.size());
  return description;
}

Result<json> parse(std::string_view text, std::string_view code, std::string_view message_prefix) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return input_error(code, std::string(message_prefix) + parse_failure(text, e));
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

  Result<json> payload_value =
      parse(content->get_ref<const std::string&>(), "ai_response_schema_error", "AI 结构化内容无法解析：");
  if (!payload_value) return std::move(payload_value).error();

  Read<AiPayload> payload = read_ai_payload(*payload_value);
  if (const auto* text = std::get_if<std::string>(&payload)) {
    return input_error("ai_response_schema_error", "AI 问题数据不符合约定：" + *text);
  }
  const std::vector<AiIssue>& issues = std::get<AiPayload>(payload).issues;
  if (issues.size() > kMaxIssuesPerAnswer) {
    return input_error("ai_response_schema_error", "AI 返回问题数超过 10000，已拒绝处理");
  }
  return validate_ai_issues(issues, batch);
}

bool is_unusable_answer(const CoreError& error) {
  return error.code == "ai_response_invalid_json" || error.code == "ai_response_missing_content" ||
         error.code == "ai_response_schema_error";
}

}  // namespace tovalen
