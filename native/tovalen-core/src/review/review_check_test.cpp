/*
 * Exercises the review.check action and the batching and wave logic behind it against a scripted
 * fake transport, so no real network is used. `Harness` hands `review_check`,
 * `review_check_action` and `review_document` three callbacks: one that returns the transport, one
 * that records sleeps instead of waiting, and a clock that moves forward on each reading. The
 * first tests check that parameter and configuration errors arrive in a fixed order, before the
 * transport is ever fetched. The middle tests cover the built result, masking of the API key, and
 * Excel cell locations. The last tests cover batch boundaries and how batches are sent in waves of
 * two, with early stops and duplicate ids.
 */
#include "review/review_check.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "inspect/inspect_document.h"
#include "inspect/office_snapshot_test_support.h"
#include "package/office_package.h"
#include "review/answer_schema.h"
#include "review/fake_http_test_util.h"
#include "review/review_batches.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::ai_issue;
using testing::FakeTransport;
using testing::issues_answer;

// The provider keeps its surrounding blanks so that a test can show the result reports it
// untrimmed; the endpoint is plain HTTP on the loopback address, which the endpoint checks accept.
const json kCheckService = {{"provider", " Local "},
                       {"model", "m1"},
                       {"endpoint", "http://127.0.0.1:9/v1"},
                       {"apiKey", "sk-test"},
                       {"structuredMode", "json_schema"}};

// A transport that counts how often it was asked for, a sleep that never waits, and a clock
// that advances 1.5 s per reading.
struct Harness {
  FakeTransport transport;
  // Counts calls to the transport callback; parameter-error cases expect 0, and a full multi-batch
  // review expects exactly 1.
  std::atomic<int> transport_fetches{0};
  // Starts at the clock's epoch; each reading adds 1.5 s before returning, so two readings during
  // one review are 1500 ms apart.
  std::chrono::steady_clock::time_point clock{};
  // Holds each requested back-off instead of sleeping, so retries cost no real time.
  std::vector<std::chrono::seconds> sleeps;

  // The lambdas capture this, so the Harness must outlive every use of the returned services.
  ReviewServices services() {
    return ReviewServices{
        [this]() -> Result<HttpTransport*> {
          ++transport_fetches;
          return static_cast<HttpTransport*>(&transport);
        },
        [this](std::chrono::seconds s) { sleeps.push_back(s); },
        [this] { return clock += std::chrono::milliseconds(1500); },
    };
  }
};

json params_for(const std::string& path, json service = kCheckService) {
  // The requirement has leading blanks and a trailing newline so that tests can check it is
  // trimmed to "查错别字" in the result and in the prompt.
  return {{"service", std::move(service)}, {"path", path}, {"requirement", "  查错别字\n"}, {"consentToCloud", true}};
}

// The unit ids in the user message of a request body, in order.
std::vector<std::string> unit_ids_of(const std::string& body) {
  // Reads the second chat message (index 1, the user message) and expects it to end with the
  // marker followed by the units array.
  const std::string content = json::parse(body)["messages"][1]["content"];
  const std::string marker = "units JSON：";
  // Everything after the marker is parsed as one JSON array, so the marker must be the last text
  // before the units.
  const json units = json::parse(content.substr(content.find(marker) + marker.size()));
  std::vector<std::string> ids;
  for (const json& u : units) ids.push_back(u["id"]);
  return ids;
}

// Each case breaks one or more parameters, and the expected error is the first check that fails.
// Every case also asserts that the transport was never fetched and nothing was posted, and that
// the key fragment "sk-1" appears in no message.
TEST(ReviewCheck, ParameterErrorsInOrderBeforeAnythingIsSent) {
  testing::TempDir dir;
  const std::string doc = dir.write("doc.txt", "Hello wrold\n");
  const std::string missing = dir / "missing.txt";
  std::filesystem::create_directory(dir / "folder.txt");
  // A package whose main part breaks off: bad_xml, an internal failure of the inspection.
  const std::string broken = dir / "broken.docx";
  // The document part is cut off mid-element, which the inspection reports as an internal failure
  // rather than an input error.
  ASSERT_TRUE(write_package({{"word/document.xml", "<w:document><w:body><w:p>"}}, broken).ok());
  // 9 MiB of text is a valid plain-text document, but its units JSON exceeds the 8 MiB context
  // limit.
  const std::string big = dir.write("big.txt", std::string(9 * 1024 * 1024, 'x'));

  auto service_with = [](json changes) {
    json s = kCheckService;
    s.update(changes);
    return s;
  };
  auto with = [&](json changes, const std::string& path) {
    json p = params_for(path);
    p.update(changes);
    return p;
  };
  // Both service and path are removed; the expected error names service, which shows service is
  // checked before path.
  json no_service = params_for(doc);
  no_service.erase("service");
  no_service.erase("path");
  // Path and requirement are both removed; the error names path, so path comes first.
  json no_path = params_for(doc);
  no_path.erase("path");
  no_path.erase("requirement");
  json no_requirement = params_for(doc);
  no_requirement.erase("requirement");
  // The requirement is blank and consent is absent, yet the consent error wins, so consent is
  // checked before the requirement's content.
  json no_consent = with({{"requirement", ""}}, doc);
  no_consent.erase("consentToCloud");

  // An empty message means only the code and class are compared, because the unreadable-document
  // message embeds the inspection's own text; that case is checked separately below.
  const struct {
    std::string name;
    json params;
    std::string code;
    ErrorClass cls;
    std::string message;
  } cases[] = {
      {"service before path", no_service, "missing_param", ErrorClass::Input, "缺少参数 service"},
      {"unreadable service", with({{"service", "x"}, {"path", 1}}, doc), "bad_json", ErrorClass::Input,
       "JSON 解析失败：invalid type: string \"x\", expected ServiceConfig record"},
      {"null mode", with({{"service", service_with({{"structuredMode", nullptr}})}}, doc), "bad_json",
       ErrorClass::Input, "JSON 解析失败：invalid type: null, expected a string"},
      {"path before requirement", no_path, "missing_param", ErrorClass::Input, "缺少字符串参数 path"},
      {"requirement", no_requirement, "missing_param", ErrorClass::Input, "缺少字符串参数 requirement"},
      {"consent before content", with({{"consentToCloud", false}, {"requirement", ""}}, doc),
       "cloud_consent_required", ErrorClass::Refused,
       "文件内容将发送到配置的云端 AI；必须由用户明确同意后才能开始审校。"},
      {"consent as text", with({{"consentToCloud", "true"}}, doc), "cloud_consent_required", ErrorClass::Refused,
       "文件内容将发送到配置的云端 AI；必须由用户明确同意后才能开始审校。"},
      {"consent absent", no_consent, "cloud_consent_required", ErrorClass::Refused,
       "文件内容将发送到配置的云端 AI；必须由用户明确同意后才能开始审校。"},
      {"blank requirement", with({{"requirement", " \n\u3000"}, {"service", service_with({{"provider", ""}})}}, doc),
       "empty_requirement", ErrorClass::Input, "检查要求不能为空"},
      {"blank provider first",
       with({{"service", service_with({{"provider", "  "}, {"model", ""}, {"apiKey", "\t"}})}}, doc), "bad_ai_config",
       ErrorClass::Input, "AI 配置项 provider 不能为空"},
      {"blank key", with({{"service", service_with({{"apiKey", " \n"}})}}, doc), "bad_ai_config", ErrorClass::Input,
       "AI 配置项 apiKey 不能为空"},
      {"endpoint not a URL",
       with({{"service", service_with({{"endpoint", "not a url"}, {"structuredMode", "x"}})}}, doc),
       "bad_ai_endpoint", ErrorClass::Input, "AI 接口地址不是有效 URL"},
      {"http to another host", with({{"service", service_with({{"endpoint", "http://192.168.1.10/v1"}})}}, doc),
       "insecure_ai_endpoint", ErrorClass::Refused, "云端 AI 接口必须使用 HTTPS；仅 localhost 本地服务允许 HTTP。"},
      {"http to a name that only starts like localhost",
       with({{"service", service_with({{"endpoint", "http://localhost@evil.example/v1"}})}}, doc),
       "insecure_ai_endpoint", ErrorClass::Refused, "云端 AI 接口必须使用 HTTPS；仅 localhost 本地服务允许 HTTP。"},
      {"ftp to localhost", with({{"service", service_with({{"endpoint", "ftp://localhost/v1"}})}}, doc),
       "insecure_ai_endpoint", ErrorClass::Refused, "云端 AI 接口必须使用 HTTPS；仅 localhost 本地服务允许 HTTP。"},
      {"mode in capitals", with({{"service", service_with({{"structuredMode", "JSON_SCHEMA"}})}}, doc),
       "bad_ai_config", ErrorClass::Input, "structuredMode 只能是 json_schema 或 json_object"},
      {"mode with a blank", with({{"service", service_with({{"structuredMode", "json_object "}})}}, doc),
       "bad_ai_config", ErrorClass::Input, "structuredMode 只能是 json_schema 或 json_object"},
      {"temperature above 2", with({{"service", service_with({{"temperature", 2.5}})}}, doc), "bad_ai_config",
       ErrorClass::Input, "temperature 必须在 0 到 2 之间"},
      {"temperature below 0", with({{"service", service_with({{"temperature", -0.1}})}}, doc), "bad_ai_config",
       ErrorClass::Input, "temperature 必须在 0 到 2 之间"},
      {"key with a line break", with({{"service", service_with({{"apiKey", "sk-1\r\nX-Injected: yes"}})}}, missing),
       "bad_ai_config", ErrorClass::Input, "AI 配置项 apiKey 含有控制字符，无法放进请求头"},
      {"missing document after the service checks", with(json::object(), missing), "file_not_found", ErrorClass::Input,
       "文件不存在：" + missing},
      {"folder named like a document", with(json::object(), dir / "folder.txt"), "not_a_file", ErrorClass::Input,
       "不是普通文件（文件夹、管道、设备或套接字）：" + (dir / "folder.txt")},
      {"unreadable document", with(json::object(), broken), "file_parse_failed", ErrorClass::Internal, ""},
      {"more than 8 MiB of units", with(json::object(), big), "ai_context_too_large", ErrorClass::Input,
       "AI 上下文超过 8 MB；请缩小检查范围或分文件检查。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Harness per case keeps fetch counts and recorded posts from carrying over between
    // cases.
    Harness h;
    const Result<ReviewResult> r = review_check(c.params, h.services());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().cls, c.cls);
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().message, c.message);
    }
    EXPECT_EQ(h.transport_fetches, 0);
    EXPECT_TRUE(h.transport.posts().empty());
    // Only the "key with a line break" case uses an "sk-1" key; the check still runs on every
    // case's message.
    EXPECT_EQ(r.error().message.find("sk-1"), std::string::npos);
  }
  // An internal inspection failure names the path as given and keeps the first message.
  Harness h;
  const Result<ReviewResult> unreadable = review_check(with(json::object(), broken), h.services());
  // rfind(prefix, 0) == 0 is a starts-with test: the message begins with the path exactly as
  // passed, then a full-width semicolon, then the inspection's message.
  EXPECT_EQ(unreadable.error().message.rfind("文件解析失败：" + broken + "；", 0), 0u) << unreadable.error().message;
}

TEST(ReviewCheck, AcceptedBoundariesOfTheSettings) {
  testing::TempDir dir;
  const std::string doc = dir.write("doc.txt", "Hello wrold\n");
  // Accepted edges: temperature 0 and 2 inclusive, temperature null, an upper-case LOCALHOST, the
  // bracketed IPv6 loopback, HTTPS to any host, and the json_object mode.
  for (const json& changes : {json{{"temperature", 0}}, json{{"temperature", 2}}, json{{"temperature", nullptr}},
                              json{{"endpoint", "http://LOCALHOST:8080/v1"}}, json{{"endpoint", "http://[::1]/v1"}},
                              json{{"endpoint", "https://10.0.0.1/v1"}}, json{{"structuredMode", "json_object"}}}) {
    SCOPED_TRACE(changes.dump());
    json service = kCheckService;
    service.update(changes);
    Harness h;
    // One empty issues answer lets each accepted configuration finish a whole review.
    h.transport.script = {issues_answer(json::array())};
    const Result<ReviewResult> r = review_check(params_for(doc, service), h.services());
    EXPECT_TRUE(r) << r.error().message;
  }
}

TEST(ReviewCheck, ReviewsATextFileAndBuildsTheResult) {
  testing::TempDir dir;
  const std::string doc = dir.write("doc.txt", "Hello wrold\n\nSecond block\n");
  Harness h;
  // Bytes 6 to 11 of "Hello wrold" are "wrold" in the first unit.
  h.transport.script = {issues_answer(json::array({ai_issue("document:1", 6, 11, "wrold", "world")}))};
  const Result<ReviewResult> r = review_check(params_for(doc), h.services());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->schema, "tovalen.review-result");
  EXPECT_EQ(r->schemaVersion, 2u);
  EXPECT_EQ(r->format, "text");
  // The source path in the result is canonicalised, while error messages keep the path as given.
  EXPECT_EQ(r->source.path, std::filesystem::canonical(doc).string());
  EXPECT_EQ(r->requirement, "查错别字");
  EXPECT_EQ(r->provider, " Local ");
  EXPECT_EQ(r->model, "m1");
  EXPECT_EQ(r->checkedAt.rfind("unix:", 0), 0u);
  EXPECT_EQ(r->batchCount, 1u);
  EXPECT_EQ(r->durationMs, 1500u);  // one clock reading at the start, one at the end
  ASSERT_EQ(r->issues.size(), 1u);
  EXPECT_EQ(r->issues[0].location.sourceSha256, r->source.sha256);
  const std::vector<testing::RecordedPost> posts = h.transport.posts();
  ASSERT_EQ(posts.size(), 1u);
  // The blank line splits the text into two units, and both go in a single batch in document
  // order.
  EXPECT_EQ(unit_ids_of(posts[0].body), (std::vector<std::string>{"document:1", "document:2"}));
  // The body is JSON, so the prompt's newline after the trimmed requirement shows up as the escape
  // sequence \n.
  EXPECT_NE(posts[0].body.find("检查要求：查错别字\\n"), std::string::npos);

  // Through dispatch, the result's keys join the envelope.
  const json env = dispatch("review.check", json{{"path", doc}});
  // Without a service, dispatch returns an envelope whose error object carries the same
  // missing-service message that review_check produces.
  EXPECT_EQ(env["error"]["message"], "缺少参数 service");
}

// Whatever the service echoes, the key leaves review.check in no text: not whole, not in part,
// not JSON-escaped.
TEST(ReviewCheck, TheKeyLeavesInNoTextOfTheAnswer) {
  testing::TempDir dir;
  const std::string doc = dir.write("doc.txt", "Hello wrold\n");
  // The slash and plus make the key have a second spelling once JSON-escaped, given in escaped, so
  // both spellings can be checked.
  const std::string key = "sk-live/Key+9";
  json service = kCheckService;
  service["apiKey"] = key;
  const std::string escaped = "sk-live\\/Key+9";
  json extra_field = ai_issue("document:1", 6, 11, "wrold");
  extra_field[key] = 1;
  json severity = ai_issue("document:1", 6, 11, "wrold");
  severity["severity"] = key;
  json echoing = ai_issue("document:1", 6, 11, "wrold", "world " + key);
  echoing["reason"] = "because " + key;
  echoing["issueType"] = "type \\u0073k-live\\/Key+9";  // a spelling the service chose, kept as text

  const struct {
    std::string name;
    std::vector<PostOutcome> answers;  // each given twice when the exchange asks again
    std::optional<std::string> setup_failure;
    // Each case either expects a result, when code is empty, or an error with this code whose
    // message starts with message_start.
    std::string code;  // "" for a result
    std::string message_start;
  } cases[] = {
      {"body that is not JSON", {testing::answer(200, "{\"error\":\"" + key + "\x01\"}")}, {},
       "ai_response_invalid_json", "AI 响应不是合法 JSON："},
      {"body broken inside the key", {testing::answer(200, "{\"error\":\"sk-live\x01/Key+9\"}")}, {},
       "ai_response_invalid_json", "AI 响应不是合法 JSON："},
      {"content that is not JSON", {testing::answer(200, testing::chat_body("{\"issues\":\"" + key + "\x01"))}, {},
       "ai_response_schema_error", "AI 结构化内容无法解析："},
      {"unknown field named after the key", {issues_answer(json::array({extra_field}))}, {},
       "ai_response_schema_error", "AI 问题数据不符合约定：unknown field `***`"},
      {"severity", {issues_answer(json::array({severity}))}, {}, "ai_response_schema_error",
       "AI 问题数据不符合约定：unknown variant `***`"},
      {"unit id", {issues_answer(json::array({ai_issue(key, 0, 1, "H")}))}, {}, "ai_location_invalid",
       "issues[0] 引用了不存在的 unitId：***"},
      {"error body, escaped", {testing::answer(401, "{\"error\":\"bad key " + escaped + "\"}")}, {}, "ai_http_error",
       "AI 服务返回 HTTP 401"},
      {"network failure", {TransportError{TransportFailure::Other, "proxy refused " + key}}, {}, "network_failure",
       "AI 网络请求失败：proxy refused ***"},
      {"client setup", {}, "no backend for " + key, "network_setup_failed", "no backend for ***"},
      {"suggestion and reason of an issue", {issues_answer(json::array({echoing}))}, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // Each outcome is queued twice, so a retried request gets the same answer again instead of
    // running off the end of the script.
    for (const PostOutcome& a : c.answers) h.transport.script.insert(h.transport.script.end(), {a, a});
    // When set, the transport callback fails to set up with this text, which must also come back
    // masked.
    h.transport.setup_failure = c.setup_failure;
    const Result<json> r = review_check_action(params_for(doc, service), h.services());
    std::string answered;
    if (c.code.empty()) {
      ASSERT_TRUE(r) << r.error().message;
      answered = r->dump();
      EXPECT_EQ(r->at("issues")[0]["suggestion"], "world ***");
      EXPECT_EQ(r->at("issues")[0]["reason"], "because ***");
      EXPECT_EQ(r->at("issues")[0]["issueType"], "type ***");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, c.code);
      EXPECT_EQ(r.error().message.rfind(c.message_start, 0), 0u) << r.error().message;
      // The message and the dumped details are joined so that both are searched for the key.
      answered = r.error().message + (r.error().details ? r.error().details->dump() : "");
    }
    // The two halves of the key are searched for separately, so a key broken up by a control
    // character is also caught.
    EXPECT_EQ(answered.find("sk-live"), std::string::npos) << answered;
    EXPECT_EQ(answered.find("Key+9"), std::string::npos) << answered;
  }
}

TEST(ReviewCheck, ShortTokensStayInTheReadersDescription) {
  testing::TempDir dir;
  Harness h;
  // A non-JSON body, given twice to cover a retry, makes the reader fail on its first character.
  h.transport.script = {testing::answer(200, "<html>"), testing::answer(200, "<html>")};
  const Result<json> r = review_check_action(params_for(dir.write("doc.txt", "Hello\n")), h.services());
  ASSERT_FALSE(r);
  // Even a single-character token that the reader last read stays in the description; only the key
  // is masked.
  EXPECT_NE(r.error().message.find("last read: '<'"), std::string::npos) << r.error().message;
}

TEST(ReviewCheck, ExcelIssuesCarryTheirCell) {
  const std::string book = testing::office_fixture("cells.xlsx");
  const Result<ShadowDoc> doc = inspect_document(book);
  ASSERT_TRUE(doc) << doc.error().message;
  // Cell text of the first sheet, which the sheet unit holds as lines such as "D2=Hello".
  const std::string& sheet = doc->units.at(0).text;
  // Adding 3 skips "D2=", so d2 is the byte offset of "Hello" in that cell.
  const std::size_t d2 = sheet.find("D2=Hello") + 3;  // "Hello" also stands in B1
  // First byte offset of "R&D" in the sheet text, where the relocated E1 issue is expected to
  // land.
  const std::size_t rd = sheet.find("R&D");

  json on_d2 = ai_issue("sheet:1", d2, d2 + 5, "Hello", "Hi");
  on_d2["cell"] = "D2";
  json on_e1 = ai_issue("sheet:1", 0, 0, "R&D", "研发");  // a wrong span, relocated
  on_e1["cell"] = "E1";
  Harness h;
  h.transport.script = {issues_answer(json::array({on_d2, on_e1}))};
  const Result<ReviewResult> r = review_check(params_for(book), h.services());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->format, "xlsx");
  ASSERT_EQ(r->issues.size(), 2u);
  EXPECT_EQ(r->issues[0].location.cell, "D2");
  EXPECT_EQ(r->issues[0].location.startUtf8, d2);
  EXPECT_EQ(r->issues[1].location.cell, "E1");
  // The 0..0 span of the E1 issue is moved to where "R&D" occurs in the unit text.
  EXPECT_EQ(r->issues[1].location.startUtf8, rd);
  // write_issue carries the cell into the serialised location.
  EXPECT_EQ(write_issue(r->issues[1])["location"]["cell"], "E1");

  // Without its cell, or with a wrong span on a text that occurs twice, the answer is refused.
  json no_cell = on_e1;
  no_cell.erase("cell");
  // "Hello" occurs in two cells, so a wrong span cannot be relocated even though a cell is named.
  json ambiguous = ai_issue("sheet:1", 0, 0, "Hello", "Hi");
  ambiguous["cell"] = "D2";
  for (const json& bad : {no_cell, ambiguous}) {
    Harness refused;
    refused.transport.script = {issues_answer(json::array({bad}))};
    const Result<ReviewResult> failed = review_check(params_for(book), refused.services());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "ai_location_invalid");
    EXPECT_EQ(refused.transport.posts().size(), 1u);  // a location error is not asked again
  }
}

// The fixture fails inspection with an internal error. review_check passes that error's details
// through unchanged, prefixes the path to its message, and never fetches the transport.
TEST(ReviewCheck, AnInternalInspectionFailureIsFileParseFailed) {
  const std::string book = testing::office_fixture("bad-sheet-attribute.xlsx");
  const Result<ShadowDoc> direct = inspect_document(book);
  ASSERT_FALSE(direct);
  ASSERT_EQ(direct.error().cls, ErrorClass::Internal);
  Harness h;
  const Result<ReviewResult> r = review_check(params_for(book), h.services());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "file_parse_failed");
  EXPECT_EQ(r.error().cls, ErrorClass::Internal);
  EXPECT_EQ(r.error().message, "文件解析失败：" + book + "；" + direct.error().message);
  EXPECT_EQ(r.error().details, direct.error().details);
  EXPECT_EQ(h.transport_fetches, 0);
}

// Checks where split_into_batches cuts, judged by the JSON text length of each batch's units
// array.
TEST(ReviewBatches, SizesDecideWhereABatchEnds) {
  auto unit = [](int n, std::size_t bytes) { return make_unit("document:" + std::to_string(n), "b", std::string(bytes, 'x')); };
  auto sizes = [](const std::vector<std::vector<Unit>>& batches) {
    std::vector<std::size_t> out;
    for (const auto& b : batches) out.push_back(b.size());
    return out;
  };
  // An empty unit list still gives one empty batch.
  EXPECT_EQ(sizes(*split_into_batches({})), (std::vector<std::size_t>{0}));
  // 60,000 plus 40,000 bytes cannot share a batch, but each unit alone fits.
  EXPECT_EQ(sizes(*split_into_batches({unit(1, 60000), unit(2, 40000)})), (std::vector<std::size_t>{1, 1}));
  // A 200,000-byte unit is not refused; it gets a batch of its own, and the small units after it
  // share the next batch.
  EXPECT_EQ(sizes(*split_into_batches({unit(1, 10), unit(2, 200000), unit(3, 10), unit(4, 10)})),
            (std::vector<std::size_t>{1, 1, 2}));

  // Two units whose array text is exactly the limit share a batch; one byte more splits them.
  const Unit first = unit(1, 50000);
  const std::size_t first_len = unit_to_json(first)->size();
  const std::size_t overhead = unit_to_json(unit(2, 0))->size();
  // The array text is "[" + first + "," + second + "]": 2 brackets and 1 comma. With overhead
  // being the JSON length of a unit with empty text, and each 'x' adding one byte, second_text
  // fills the batch to exactly REVIEW_BATCH_LIMIT.
  const std::size_t second_text = REVIEW_BATCH_LIMIT - 2 - first_len - 1 - overhead;
  const std::vector<Unit> exact = {first, unit(2, second_text)};
  EXPECT_EQ(units_to_json(exact)->size(), REVIEW_BATCH_LIMIT);
  EXPECT_EQ(sizes(*split_into_batches(exact)), (std::vector<std::size_t>{2}));
  // One more text byte pushes the array past the limit, so the units are split.
  EXPECT_EQ(sizes(*split_into_batches({first, unit(2, second_text + 1)})), (std::vector<std::size_t>{1, 1}));
}

TEST(ReviewBatches, ContextLimitIsEightMebibytes) {
  // The 2 added here are the array brackets around the single unit.
  const std::size_t overhead = unit_to_json(make_unit("document:1", "b", ""))->size() + 2;
  const std::vector<Unit> exact = {make_unit("document:1", "b", std::string(REVIEW_CONTEXT_LIMIT - overhead, 'x'))};
  EXPECT_EQ(units_to_json(exact)->size(), REVIEW_CONTEXT_LIMIT);
  // An array text of exactly REVIEW_CONTEXT_LIMIT bytes is accepted; one byte more is refused.
  EXPECT_TRUE(check_review_context(exact));
  const std::vector<Unit> over = {make_unit("document:1", "b", std::string(REVIEW_CONTEXT_LIMIT - overhead + 1, 'x'))};
  const Status refused = check_review_context(over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "ai_context_too_large");
}

// Five units of 60,000 bytes: five batches, sent as waves of two, two and one.
ShadowDoc five_batch_doc() {
  ShadowDoc doc;
  doc.format = "text";
  doc.source.sha256 = std::string(64, 'c');
  for (int n = 1; n <= 5; ++n) {
    // Each unit is filled with its own letter, 'b' to 'f', so issues can quote text that really
    // occurs in their unit.
    doc.units.push_back(make_unit("document:" + std::to_string(n), "b", std::string(60000, 'a' + n)));
  }
  return doc;
}

// std::get throws if read_service_config returns its error alternative instead of a config.
ServiceConfig check_config() { return std::get<ServiceConfig>(read_service_config(kCheckService)); }

// Records the order in which batches start and end; the two batches of a wave wait for each
// other, so each wave is seen with both of its requests in flight.
struct WaveRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  // Requests currently between their start and end events; max_in_flight keeps the largest value
  // seen.
  int in_flight = 0;
  int max_in_flight = 0;
  // Batches that have started, which partners wait on.
  std::set<int> started;

  PostOutcome handle(const testing::RecordedPost& post, const std::function<PostOutcome(int)>& reply) {
    // The batch number is taken from the first unit id, which holds because five_batch_doc puts
    // one unit in each batch.
    const int batch = std::stoi(unit_ids_of(post.body).at(0).substr(std::string("document:").size()));
    // Pairs 1 with 2 and 3 with 4; batch 5 gets partner 6, which does not exist, so it does not
    // wait.
    const int partner = batch % 2 == 1 ? batch + 1 : batch - 1;
    {
      std::unique_lock lock(mutex);
      events.push_back("start " + std::to_string(batch));
      started.insert(batch);
      max_in_flight = std::max(max_in_flight, ++in_flight);
      changed.notify_all();
      if (partner <= 5) {
        // Waiting up to 5 s for the partner to start keeps both requests of a wave in flight
        // together. The timeout stops a hang if the review sends them one after another;
        // max_in_flight then shows it.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return started.count(partner) > 0; });
      }
    }
    // The reply is made outside the lock so that both batches of a wave can answer at the same
    // time.
    PostOutcome outcome = reply(batch);
    std::lock_guard lock(mutex);
    events.push_back("end " + std::to_string(batch));
    --in_flight;
    return outcome;
  }

  std::ptrdiff_t at(const std::string& event) {
    const auto it = std::find(events.begin(), events.end(), event);
    // Returns the first index of the event, or -1 if it never happened.
    return it == events.end() ? -1 : it - events.begin();
  }
};

TEST(ReviewWaves, AtMostTwoInFlightAndEachWaveAfterTheLast) {
  Harness h;
  WaveRecorder rec;
  h.transport.handler = [&](const testing::RecordedPost& post) {
    return rec.handle(post, [](int batch) -> PostOutcome {
      const std::string id = "document:" + std::to_string(batch);
      // Three copies of the unit's own letter, matching bytes 0 to 3 of its text.
      return issues_answer(json::array({ai_issue(id, 0, 3, std::string(3, 'a' + batch))}));
    });
  };
  const Result<ReviewResult> r = review_document(five_batch_doc(), "r", check_config(), h.services(), {});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->batchCount, 5u);
  ASSERT_EQ(r->issues.size(), 5u);
  // Issues come back in batch order, however the requests of a wave finished.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(r->issues[n - 1].location.unitId, "document:" + std::to_string(n));
  EXPECT_EQ(rec.max_in_flight, 2);
  // The transport is fetched once for the whole review, not once per batch.
  EXPECT_EQ(h.transport_fetches, 1);
  for (const char* later : {"start 3", "start 4"}) {
    // Batches 3 and 4 start only after both batches of the first wave have ended.
    EXPECT_GT(rec.at(later), rec.at("end 1")) << later;
    EXPECT_GT(rec.at(later), rec.at("end 2")) << later;
  }
  EXPECT_GT(rec.at("start 5"), rec.at("end 3"));
  EXPECT_GT(rec.at("start 5"), rec.at("end 4"));
}

TEST(ReviewWaves, AFailingBatchStopsTheReviewAfterItsWave) {
  const struct {
    std::string name;
    std::function<PostOutcome(int)> reply;
    std::string code;
    long status;  // of the ai_http_error that decides
  } cases[] = {
      {"batch 2 fails",
       [](int batch) -> PostOutcome { return batch == 2 ? testing::answer(500, "two") : issues_answer(json::array()); },
       "ai_http_error", 500},
      {"batch 1 fails and batch 2 throws",
       [](int batch) -> PostOutcome {
         // Batch 1 answers 503 and batch 2 throws; the expected code shows that the HTTP error
         // from batch 1 is the one reported.
         if (batch == 2) throw std::runtime_error("worker broke");
         return testing::answer(503, "one");
       },
       "ai_http_error", 503},
      {"batch 2 throws", [](int batch) -> PostOutcome {
         if (batch == 2) throw std::runtime_error("worker broke");
         return issues_answer(json::array());
       },
       "ai_worker_panicked", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    WaveRecorder rec;
    h.transport.handler = [&](const testing::RecordedPost& post) { return rec.handle(post, c.reply); };
    const Result<ReviewResult> r = review_document(five_batch_doc(), "r", check_config(), h.services(), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    if (c.status != 0) {
      EXPECT_EQ(r.error().details->at("status"), c.status);
    }
    if (c.status == 0) {
      EXPECT_EQ(r.error().message, "AI 审校工作线程异常终止");
    }
    EXPECT_EQ(h.transport.posts().size(), 2u);  // batches 3 to 5 are never sent
    // No batch of a later wave has started at all.
    EXPECT_EQ(rec.at("start 3"), -1);
  }
}

TEST(ReviewWaves, RepeatedIdsAcrossBatchesAreKeptOnceAtTheirFirstPlace) {
  // The same unit id in two batches (the inspection never does this) gives the same issue id.
  ShadowDoc doc = five_batch_doc();
  // Three units where the third copies the first, giving ids document:1, document:2, document:1 in
  // three batches.
  doc.units.resize(3);
  doc.units[2] = doc.units[0];
  Harness h;
  h.transport.handler = [](const testing::RecordedPost& post) -> PostOutcome {
    const std::string id = unit_ids_of(post.body).at(0);
    // Batches for document:1 quote "bb" and the one for document:2 quotes "cc", so both batches of
    // document:1 produce the same issue.
    const char letter = id == "document:2" ? 'c' : 'b';
    return issues_answer(json::array({ai_issue(id, 0, 2, std::string(2, letter))}));
  };
  const Result<ReviewResult> r = review_document(doc, "r", check_config(), h.services(), {});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->batchCount, 3u);
  // The issue from the third batch duplicates the first one and is dropped, keeping the first
  // position.
  ASSERT_EQ(r->issues.size(), 2u);
  EXPECT_EQ(r->issues[0].location.unitId, "document:1");
  EXPECT_EQ(r->issues[1].location.unitId, "document:2");
}

TEST(ReviewWaves, ADocumentWithoutUnitsSendsOneEmptyBatch) {
  ShadowDoc doc;
  doc.format = "archive";
  Harness h;
  h.transport.script = {issues_answer(json::array())};
  const Result<ReviewResult> r = review_document(doc, "r", check_config(), h.services(), {});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->batchCount, 1u);
  ASSERT_EQ(h.transport.posts().size(), 1u);
  EXPECT_TRUE(unit_ids_of(h.transport.posts()[0].body).empty());
  // Even with no units, the prompt carries the marker followed by an empty array.
  EXPECT_NE(h.transport.posts()[0].body.find("units JSON：[]"), std::string::npos);
}

}  // namespace
}  // namespace tovalen
