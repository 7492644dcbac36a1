#include "net/fetch_url_text.hpp"

#include "net/http_client.hpp"

namespace corvane::net {

std::expected<std::string, std::string> fetch_url_text(const std::string& url) {
  auto client = create_http_client();
  if (!client) return std::unexpected("Failed to fetch URL: " + client.error());
  // The status code is not looked at: an error page's body is an answer like any other.
  auto response = client->get(url);
  if (!response) {
    const auto& error = response.error();
    const char* step = error.stage == HttpError::Stage::sending ? "Failed to fetch URL: "
                                                                : "Failed to read response: ";
    return std::unexpected(step + error.description);
  }
  return decode_body(response->body, response->content_type);
}

}  // namespace corvane::net
