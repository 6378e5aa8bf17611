#include "ipc_request.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

// Twenty characters. Cases below that differ from it only by one letter's case or by a trailing
// space must be refused.
constexpr const char* kKey = "0123456789abcdefghij";

// The origin must match exactly. A trailing "/", a host that merely begins with "localhost",
// another scheme, a missing Origin header and the "null" of a sandboxed frame are all
// ForeignOrigin.
TEST(IpcRequest, OnlyAPostFromThePageOriginWithTheLaunchKeyGetsThrough) {
  using R = IpcRefusal;
  struct Case {
    const char* method;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> key;
    R refusal;
  } cases[] = {
      {"POST", "tovalen://localhost", kKey, R::None},
      {"GET", "tovalen://localhost", kKey, R::NotPost},
      {"OPTIONS", "tovalen://localhost", kKey, R::NotPost},
      {"POST", "null", kKey, R::ForeignOrigin},  // a sandboxed frame
      {"POST", std::nullopt, kKey, R::ForeignOrigin},
      {"POST", "asset://localhost", kKey, R::ForeignOrigin},
      {"POST", "tovalen://localhost/", kKey, R::ForeignOrigin},
      {"POST", "tovalen://localhost.evil", kKey, R::ForeignOrigin},
      {"POST", "tovalen://localhost", std::nullopt, R::WrongKey},
      {"POST", "tovalen://localhost", "", R::WrongKey},
      {"POST", "tovalen://localhost", "0123456789abcdefghiJ", R::WrongKey},
      {"POST", "tovalen://localhost", "0123456789abcdefghij ", R::WrongKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_ipc_request(c.method, c.origin, c.key, kKey), c.refusal)
        << c.method << " " << c.origin.value_or("-") << " " << c.key.value_or("-");
  }
  // An empty expected key refuses even an empty offered key, so no call gets through before a
  // launch key exists.
  EXPECT_EQ(check_ipc_request("POST", "tovalen://localhost", "", ""), R::WrongKey);  // no key made yet
}

// The leading "/" is dropped and the rest is percent-decoded as a whole, keeping letter case. A
// bare "/" or an empty path names no command.
TEST(IpcRequest, TheCommandIsThePathAsOneDecodedComponent) {
  EXPECT_EQ(ipc_command_name("/initial_file"), "initial_file");
  EXPECT_EQ(ipc_command_name("/plugin%3Adialog%7Copen"), "plugin:dialog|open");
  EXPECT_EQ(ipc_command_name("/KV_GET"), "KV_GET");
  EXPECT_EQ(ipc_command_name("/"), std::nullopt);
  EXPECT_EQ(ipc_command_name(""), std::nullopt);
}

// Only application/octet-stream marks raw bytes. JSON, text with a charset, or no Content-Type at
// all leave the body as the JSON argument object.
TEST(IpcRequest, OnlyAnOctetStreamIsARawBody) {
  EXPECT_TRUE(is_byte_payload("application/octet-stream"));
  EXPECT_FALSE(is_byte_payload("application/json"));
  EXPECT_FALSE(is_byte_payload("text/plain;charset=UTF-8"));
  EXPECT_FALSE(is_byte_payload(std::nullopt));
}

TEST(IpcRequest, AnswersAndRefusals) {
  const ServedResponse json = ipc_answer_response({CallAnswer::Json, "{\"a\":1}", {}});
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(json.body, "{\"a\":1}");
  EXPECT_EQ(json.headers.front(), (std::pair<std::string, std::string>{"Content-Type", "application/json"}));

  // Built with an explicit length so that the leading NUL byte stays part of the body.
  const std::string bytes("\0\xFF\x01", 3);
  const ServedResponse raw = ipc_answer_response({CallAnswer::Bytes, bytes, {}});
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.body, bytes);
  EXPECT_EQ(raw.headers.front().second, "application/octet-stream");

  // The rejection text is escaped as a JSON string. Quotes and the newline get backslashes,
  // non-ASCII characters pass through unchanged, and an invalid byte becomes the three bytes of
  // U+FFFD.
  const ServedResponse rejected = ipc_answer_response({CallAnswer::Reject, "文件不存在：\"a\"\n", {}});
  EXPECT_EQ(rejected.status, 400);
  EXPECT_EQ(rejected.body, "\"文件不存在：\\\"a\\\"\\n\"");
  EXPECT_EQ(ipc_answer_response({CallAnswer::Reject, "bad\xFF", {}}).body, "\"bad\xEF\xBF\xBD\"");

  // Whatever the answer's kind, Content-Type is its first header and the page origin, as the
  // allowed origin, is its last.
  for (const ServedResponse& r : {json, raw, rejected}) {
    EXPECT_EQ(r.headers.back(), (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "tovalen://localhost"}));
  }
  for (IpcRefusal refusal : {IpcRefusal::NotPost, IpcRefusal::ForeignOrigin, IpcRefusal::WrongKey}) {
    const ServedResponse r = ipc_refusal_response(refusal);
    EXPECT_EQ(r.status, 403);
    // A refusal body opens with a quote, so like a rejection it is a JSON string.
    EXPECT_EQ(r.body.front(), '"');
  }
}

TEST(IpcRequest, ASharedAnswerIsNamedByTheTicketTheBridgeSentAndOnlyToABridgeThatSentOne) {
  const std::string ticket = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(shared_answer_ticket(ticket), ticket);
  // A ticket is exactly 32 lowercase hexadecimal digits. No header, an empty one, one digit short
  // or over, uppercase, a trailing newline or a leading space all mean no shared answer.
  for (std::optional<std::string_view> header :
       {std::optional<std::string_view>{}, {""}, {"1"}, {"0123456789abcdef0123456789abcde"},
        {"0123456789abcdef0123456789abcdef0"}, {"0123456789ABCDEF0123456789abcdef"},
        {"0123456789abcdef0123456789abcde\n"}, {" 123456789abcdef0123456789abcdef"}}) {
    EXPECT_FALSE(shared_answer_ticket(header)) << header.value_or("(none)");
  }
  const ServedResponse bytes = shared_answer_ticket_response("00ff", CallAnswer::Bytes, 42);
  EXPECT_EQ(bytes.status, 200);
  // Keys come out in alphabetical order, and the ticket is written as given ("00ff", "t") without
  // the length check that shared_answer_ticket applies.
  EXPECT_EQ(bytes.body, R"({"kind":"bytes","size":42,"ticket":"00ff"})");
  EXPECT_EQ(bytes.headers.front(),
            (std::pair<std::string, std::string>{"Content-Type", "application/vnd.tovalen.shared-answer+json"}));
  EXPECT_EQ(bytes.headers.back().second, "tovalen://localhost");
  EXPECT_EQ(shared_answer_ticket_response("t", CallAnswer::Json, 0).body, R"({"kind":"json","size":0,"ticket":"t"})");
}

}  // namespace
}  // namespace tovalen::webview
