// Test support: an HTTP transport that answers by script and records every request, and the
// answers a chat-completions service gives.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/json_text.h"
#include "review/http_transport.h"

namespace tovalen::testing {

// One POST as the fake saw it. The secret header lines come first, then the plain ones, all as
// ordinary strings that tests can compare.
struct RecordedPost {
  int client = 0;  // which client sent it, counted from 1
  std::string url;
  std::vector<std::string> headers;
  std::string body;
  bool bypass_proxy = false;
};

// One mutex guards the posts, timeouts, script and handler, so tests can read the records while
// clients post on other threads. Each Client holds a reference to its transport, so the transport
// must outlive it.
class FakeTransport final : public HttpTransport {
 public:
  // Answers each POST from the handler when set, else from the queue (a 500 once it is empty).
  std::function<PostOutcome(const RecordedPost&)> handler;
  std::deque<PostOutcome> script;
  // When set, open_client returns this text and records no timeout, so client numbers count only
  // the clients actually made.
  std::optional<std::string> setup_failure;

  std::variant<std::unique_ptr<HttpClient>, std::string> open_client(std::chrono::milliseconds timeout) override {
    std::lock_guard lock(mutex_);
    if (setup_failure) return *setup_failure;
    timeouts_.push_back(timeout);
    // The number is the count of timeouts after this push: the first client gets 1.
    return std::unique_ptr<HttpClient>(std::make_unique<Client>(*this, static_cast<int>(timeouts_.size())));
  }

  std::vector<RecordedPost> posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
  }
  std::vector<std::chrono::milliseconds> timeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
  }

 private:
  class Client final : public HttpClient {
   public:
    Client(FakeTransport& owner, int number) : owner_(owner), number_(number) {}
    PostOutcome post(const HttpPost& request) override {
      // Recorded before the answer is chosen, so a post that gets the exhausted-script 500 still
      // shows in posts().
      RecordedPost recorded{number_, request.url, {}, std::string(request.body), request.bypass_proxy};
      for (const SecretText& h : request.secret_headers) recorded.headers.emplace_back(h.view());
      recorded.headers.insert(recorded.headers.end(), request.headers.begin(), request.headers.end());
      // The handler is copied under the lock and called after the lock is released, so a handler
      // may call posts() without locking the mutex twice.
      std::function<PostOutcome(const RecordedPost&)> handler;
      {
        std::lock_guard lock(owner_.mutex_);
        owner_.posts_.push_back(recorded);
        handler = owner_.handler;
        if (!handler) {
          if (owner_.script.empty()) return HttpAnswer{500, std::nullopt, std::string("script exhausted")};
          PostOutcome next = std::move(owner_.script.front());
          owner_.script.pop_front();
          return next;
        }
      }
      return handler(recorded);
    }

   private:
    FakeTransport& owner_;
    int number_;
  };

  mutable std::mutex mutex_;
  std::vector<RecordedPost> posts_;
  std::vector<std::chrono::milliseconds> timeouts_;
};

// A chat-completions body whose first choice carries `content`.
inline std::string chat_body(const std::string& content) {
  // The content is a JSON string value, so issues_answer passes its issues object dumped to text.
  return json{{"choices", json::array({json{{"message", {{"role", "assistant"}, {"content", content}}}}})}}.dump();
}

// Takes status, body, retry-after, while HttpAnswer is built as status, retry_after, body.
inline HttpAnswer answer(long status, std::string body, std::optional<std::string> retry_after = std::nullopt) {
  return HttpAnswer{status, std::move(retry_after), std::move(body)};
}

// A 200 whose content is {"issues": issues}.
inline HttpAnswer issues_answer(const json& issues) { return answer(200, chat_body(json{{"issues", issues}}.dump())); }

// Confidence 0.95 is above kConfirmationThreshold, so validation leaves requiresConfirmation
// false.
inline json ai_issue(const std::string& unit, std::uint64_t start, std::uint64_t end, const std::string& original,
                     const std::string& suggestion = "fixed") {
  return {{"issueType", "typo"}, {"severity", "low"},      {"unitId", unit},       {"startUtf8", start},
          {"endUtf8", end},      {"original", original},   {"suggestion", suggestion}, {"reason", "r"},
          {"confidence", 0.95},  {"requiresConfirmation", false}};
}

}  // namespace tovalen::testing
