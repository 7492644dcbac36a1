#pragma once

#include <expected>
#include <memory>
#include <string>

#include "net/credentials.hpp"

namespace corvane::net {

// A response read to its end.
struct HttpResponse {
  long status = 0;
  std::string content_type;  // the Content-Type header of the final response, empty when none
  std::string body;          // the raw bytes, as sent
};

// Why a request failed. `description` is the text that goes after a command's step text, for
// example "error sending request for url (http://127.0.0.1:9/)". It never holds credentials.
struct HttpError {
  enum class Stage {
    sending,       // no final response head arrived (bad URL, connection, redirects, ...)
    reading_body,  // the head arrived but the body could not be read to its end
  };
  Stage stage = Stage::sending;
  std::string description;
  long status = 0;  // the final response head's status, when one arrived (reading_body)
};

struct TransferLimits;

// One client with the application's fixed profile (User-Agent, redirects, TLS, proxy). It belongs
// to one command call and is dropped with it.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // GET `url`, unchanged, with basic authentication only when `credentials.usable()`.
  [[nodiscard]] std::expected<HttpResponse, HttpError> get(const std::string& url,
                                                           const Credentials& credentials = {});

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  friend std::expected<HttpClient, std::string> create_http_client();
  friend std::expected<HttpClient, std::string> create_http_client_with_limits(
      const TransferLimits& limits);
  std::unique_ptr<Impl> impl_;
};

// Builds a client, with a bounded number of further attempts; the error says why none could be
// built.
[[nodiscard]] std::expected<HttpClient, std::string> create_http_client();

// The body decoded to text by the charset of `content_type` (WHATWG labels; UTF-8 when unknown or
// absent; malformed bytes become U+FFFD; never fails).
[[nodiscard]] std::string decode_body(const std::string& body, const std::string& content_type);

}  // namespace corvane::net
