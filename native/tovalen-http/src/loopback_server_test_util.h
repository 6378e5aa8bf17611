// Test support: a chat-completions server on 127.0.0.1 (an ephemeral port) that records every
// request and answers by script, byte for byte, including broken behaviour (answers that stall,
// connections closed without an answer); and a TLS server with a freshly made self-signed
// certificate.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tovalen::testing {

// One scripted answer; each connection whose request is read takes the next Reply from the front
// of the script, in the order requests finish arriving.
struct Reply {
  std::string bytes;                               // written after the request was read
  std::chrono::milliseconds before{0};             // silence before anything is written
  std::chrono::milliseconds hold{0};               // the connection stays open this long after writing
  // When set, the request is still recorded and this entry still used up, but before, bytes and
  // hold are ignored and the socket is closed at once.
  bool close_without_answer = false;               // read the request, then close
};

// "HTTP/1.1 {status} X" with Content-Length, Connection: close and the given extra header lines.
inline std::string http_reply(int status, const std::string& body, const std::string& extra_headers = "") {
  // For status 200 and body "{}" this gives Content-Length: 2; each line in extra_headers must end
  // in "\r\n", because the blank line that ends the head is added after them.
  return "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

struct ReceivedRequest {
  std::string head;  // request line and headers, as sent
  std::string body;
  // With no CRLF in head, find gives npos and the whole head is returned.
  std::string request_line() const { return head.substr(0, head.find("\r\n")); }
  // The value of the first header with this name (compared without regard to letter case).
  std::string header(const std::string& name) const {
    // Starts at the end of the request line, so the request line is never matched as a header.
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
      // For the last header, end is npos and substr takes the rest of head, because head stops
      // before the final blank line.
      const std::size_t end = head.find("\r\n", pos + 2);
      const std::string line = head.substr(pos + 2, end - pos - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && strcasecmp(line.substr(0, colon).c_str(), name.c_str()) == 0) {
        // Only spaces after the colon are skipped. "Content-Length:  12" gives "12", and a header
        // with an empty value gives an empty string, just as a missing one does.
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
      }
      pos = end;
    }
    return {};
  }
  bool has_header(const std::string& name) const {
    // Unlike header(), this match is case-sensitive and needs the colon right after the name, so
    // "content-length:" is not found when asked for "Content-Length".
    return head.find("\r\n" + name + ":") != std::string::npos;
  }
};

inline int listen_on_loopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free ephemeral port; getsockname below reads back which one.
  addr.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A port on which nothing listens (bound, then closed again).
inline std::uint16_t closed_port() {
  std::uint16_t port = 0;
  ::close(listen_on_loopback(port));
  return port;
}

class ChatServer {
 public:
  explicit ChatServer(std::vector<Reply> script) : script_(script.begin(), script.end()) {
    listen_fd_ = listen_on_loopback(port_);
    // Started only after listen_fd_ and port_ are set, because accept_loop reads listen_fd_.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~ChatServer() {
    {
      std::lock_guard lock(mutex_);
      // Set under mutex_ so that the predicate in wait_or_stop sees it and cuts short every before
      // and hold delay.
      stopping_ = true;
    }
    wake_.notify_all();
    // The acceptor is joined first, because it alone appends to handlers_; after that, going
    // through handlers_ cannot race with emplace_back.
    acceptor_.join();
    for (std::thread& t : handlers_) t.join();
    ::close(listen_fd_);
  }
  ChatServer(const ChatServer&) = delete;
  ChatServer& operator=(const ChatServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/v1") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so tests can read it while handler threads keep appending.
    return requests_;
  }

 private:
  bool wait_or_stop(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    // True when the whole delay passed without a stop. A zero delay returns true at once unless
    // stopping; when stopping it returns false, and serve then sends nothing.
    return !wake_.wait_for(lock, d, [this] { return stopping_; });
  }

  void accept_loop() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      pollfd p{listen_fd_, POLLIN, 0};
      // The 50 ms poll timeout is what lets the loop notice stopping_ within about 50 ms.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // One thread per connection, so a reply that stalls does not hold up the others.
      handlers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads one request (head and Content-Length body); false when the peer went away.
  static bool read_request(int fd, ReceivedRequest& out) {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    std::size_t need = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // Done once head and body are in: a head whose blank line starts at offset 100 with
      // Content-Length 5 needs 100 + 4 + 5 = 109 bytes.
      if (head_end != std::string::npos && data.size() >= head_end + 4 + need) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<std::size_t>(n));
      // The head is parsed only once, when the first "\r\n\r\n" arrives; a request without
      // Content-Length gets an empty body.
      if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        out.head = data.substr(0, head_end);
        const std::string length = out.header("Content-Length");
        need = length.empty() ? 0 : std::stoul(length);
      }
    }
    if (head_end == std::string::npos) return false;
    // If the 10-second deadline ends first, the body holds only what arrived, and the request
    // still counts as read.
    out.body = data.substr(head_end + 4, need);
    return true;
  }

  void serve(int fd) {
    ReceivedRequest request;
    if (read_request(fd, request)) {
      // Used when the script is empty: every request beyond the script gets a 500 with no body.
      Reply reply{"HTTP/1.1 500 No Script\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (!script_.empty()) {
          reply = script_.front();
          script_.pop_front();
        }
      }
      // A stop during before skips the answer, so the destructor does not wait out long delays.
      if (!reply.close_without_answer && wait_or_stop(reply.before)) {
        std::size_t sent = 0;
        while (sent < reply.bytes.size()) {
          const ssize_t n = ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
        // The connection stays open until hold passes or the server stops, and is then closed by
        // the close below.
        wait_or_stop(reply.hold);
      }
    }
    ::close(fd);
  }

  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  std::deque<Reply> script_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<ReceivedRequest> requests_;
  std::thread acceptor_;
  std::vector<std::thread> handlers_;
};

// Accepts TLS connections with a self-signed certificate for "localhost" made at start, and
// counts the requests it manages to read (a client that verifies certificates sends none).
class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer() {
    ctx_ = SSL_CTX_new(TLS_server_method());
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Valid from an hour before now to a day after it, with the issuer name set to the subject, so
    // the certificate is self-signed and no client trust store holds it.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    if (ctx_ == nullptr || SSL_CTX_use_certificate(ctx_, cert) != 1 || SSL_CTX_use_PrivateKey(ctx_, key) != 1) {
      throw std::runtime_error("cannot set up the TLS test server");
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    listen_fd_ = listen_on_loopback(port_);
    acceptor_ = std::thread([this] { run(); });
  }
  ~SelfSignedTlsServer() {
    // An atomic flag instead of a condition variable; run checks it each time its 50 ms poll times
    // out or a connection ends.
    stopping_ = true;
    acceptor_.join();
    ::close(listen_fd_);
    SSL_CTX_free(ctx_);
  }
  SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
  SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

  std::uint16_t port() const { return port_; }
  int handshakes_started() const { return handshakes_; }
  int requests_read() const { return requests_; }

 private:
  void run() {
    while (!stopping_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // A 5-second receive limit, so a client that stalls during the handshake or never sends a
      // request cannot hold up the single accept loop for good.
      timeval limit{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      // Counted for each accepted connection, before the handshake, so it rises even when the
      // client drops the handshake.
      ++handshakes_;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        char buf[4096];
        // Any bytes from one read after a finished handshake count as one request; the server
        // never answers it.
        if (SSL_read(ssl, buf, sizeof buf) > 0) ++requests_;
      }
      SSL_free(ssl);
      ::close(fd);
    }
  }

  SSL_CTX* ctx_ = nullptr;
  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
};

}  // namespace tovalen::testing
