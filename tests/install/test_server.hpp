#pragma once

// A real HTTP server on 127.0.0.1 (a free port) that serves fixed answers and records what it
// was asked, for the download steps of the installers.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/zip";
};

struct SeenRequest {
  std::string target;                        // as sent, still percent-encoded
  std::optional<std::string> authorization;  // the Authorization header, when there was one
};

class TestServer {
 public:
  TestServer() {
    // Every path, also one holding a decoded line break.
    server_.Get(R"([\s\S]*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      SeenRequest seen{request.target, std::nullopt};
      if (request.has_header("Authorization"))
        seen.authorization = request.get_header_value("Authorization");
      seen_.push_back(seen);
      const auto found = replies_.find(request.target);
      if (found == replies_.end()) {
        response.status = 404;
        response.set_content("<html>no such file</html>", "text/html");
        return;
      }
      response.status = found->second.status;
      response.set_content(found->second.body, found->second.content_type);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing before the loop runs; a server stopped that early would never end.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TestServer() {
    server_.stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Answers GET `target` (the path as sent, such as "/Mac/Tamsel%20v1.zip") with `reply`.
  void serve(const std::string& target, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[target] = std::move(reply);
  }

  [[nodiscard]] std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  [[nodiscard]] std::vector<SeenRequest> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<SeenRequest> seen_;
};

// A server that sends a response head promising more body than it sends, then closes.
class BrokenBodyServer {
 public:
  explicit BrokenBodyServer(std::string status_line = "200 OK") {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot bind a test server");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, status_line] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      (void)::recv(client, buffer, sizeof buffer, 0);
      const std::string head =
          "HTTP/1.1 " + status_line +
          "\r\nContent-Type: application/zip\r\nContent-Length: 100000\r\n\r\nPK";
      (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
      ::close(client);
    });
  }
  ~BrokenBodyServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  BrokenBodyServer(const BrokenBodyServer&) = delete;
  BrokenBodyServer& operator=(const BrokenBodyServer&) = delete;

  [[nodiscard]] std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A URL on 127.0.0.1 where nothing listens: a port that was free a moment ago.
inline std::string refused_url(const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
}

}  // namespace corvane::testing
