// The API key in the window process: after a settings save that carries it and after reviews
// that send it, no plain copy of it is left anywhere in the process's memory, freed memory
// included. The save goes the way of a page call (the IPC body's JSON text read by the host);
// the reviews go through the real core and HTTP client to a chat service in another process.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "agent/agent_test_fixture.h"
#include "desktop/call_payload.h"
#include "desktop/desktop_test_support.h"
#include "desktop/process_memory_test_util.h"
#include "loopback_server_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

using testing::Answered;

// A chat service in a child process, forked before the key exists, answering `reviews` POSTs
// with no issues. Ends when the object goes.
class ChatServiceProcess {
 public:
  explicit ChatServiceProcess(int reviews) {
    int port_pipe[2];
    int done_pipe[2];
    if (::pipe(port_pipe) != 0 || ::pipe(done_pipe) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(port_pipe[0]);
      ::close(done_pipe[1]);
      const std::string chat =
          json{{"choices", {{{"message", {{"role", "assistant"}, {"content", R"({"issues":[]})"}}}}}}}.dump();
      std::vector<tovalen::testing::Reply> script(reviews, tovalen::testing::Reply{tovalen::testing::http_reply(200, chat)});
      tovalen::testing::ChatServer server(script);
      const std::uint16_t port = server.port();
      (void)::write(port_pipe[1], &port, sizeof port);
      char ignored;
      (void)::read(done_pipe[0], &ignored, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(port_pipe[1]);
    ::close(done_pipe[0]);
    done_ = done_pipe[1];
    if (::read(port_pipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(port_pipe[0]);
  }
  ~ChatServiceProcess() {
    ::close(done_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions"; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  std::uint16_t port_ = 0;
};

TEST(ApiKeyCopies, NoPlainCopyStaysAfterASaveOrAReview) {
  constexpr int kReviews = 5;
  ChatServiceProcess service(kReviews);
  tovalen::testing::ScopedEnv env;
  env.set("no_proxy", "*");
  tovalen::testing::TempDir home;
  const std::string doc = home.write("doc.txt", "Hello world\n");
  std::unique_ptr<DesktopState> state =
      desktop_setup(std::nullopt, DesktopFolders{home / "config", home / "data/keys"},
                    [](std::string_view action, const json& params) { return dispatch(action, params); });

  const std::string masked_key = testing::random_masked_key(48);
  // An allocator keeps its own records in the first bytes of a block it is given back, so a
  // freed copy is recognised by the key's last 32 characters.
  const std::string masked_tail = masked_key.substr(masked_key.size() - 32);
  {
    // The IPC body as the window layer hands it over; the window layer wipes its own copy.
    std::string body;
    body.reserve(512);
    body += R"({"input":{"provider":"p","model":"m","timeoutSecs":30,"endpoint":")" + service.url() + R"(","apiKey":")";
    for (char c : masked_key) body += static_cast<char>(c ^ testing::kSecretMask);
    body += R"("}})";
    ASSERT_EQ(testing::count_in_own_memory(masked_tail), 1u) << "the scan misses the body";
    std::optional<CallPayload> payload = read_call_payload(false, body);
    wipe(body);
    ASSERT_TRUE(payload);
    const Answered saved = testing::call(*state, "ai_settings_set", std::move(*payload));
    ASSERT_EQ(saved.kind, Answered::Kind::Json) << saved.text;
  }
  const std::size_t after_save = testing::count_in_own_memory(masked_tail);

  for (int i = 0; i < kReviews; ++i) {
    const Answered reviewed = testing::call(
        *state, "tovalen_call",
        json{{"action", "review.check"}, {"params", {{"path", doc}, {"requirement", "查错"}, {"consentToCloud", true}}}});
    ASSERT_NE(reviewed.text.find(R"("ok":true)"), std::string::npos) << reviewed.text;
  }
  const std::size_t after_reviews = testing::count_in_own_memory(masked_tail);
  EXPECT_EQ(after_save, 0u) << "plain copies of the key after the settings save";
  EXPECT_EQ(after_reviews, 0u) << "plain copies of the key after " << kReviews << " reviews";
}

}  // namespace
}  // namespace tovalen::desktop
