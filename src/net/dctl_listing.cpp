/*
 * Fetches a server folder and turns the answer into DCTL file names: a body that is a JSON array
 * of strings is returned as given, otherwise the body is read as an HTML index, and transport
 * failures carry a prefix saying whether sending or reading failed.
 */
#include "net/dctl_listing.hpp"

#include "net/dctl_links.hpp"
#include "net/http_client.hpp"

namespace corvane::net {

std::expected<std::vector<std::string>, std::string> fetch_versions(
    const std::string& server_url, const Credentials& credentials) {
  auto client = create_http_client();
  if (!client) return std::unexpected("Failed to fetch versions: " + client.error());
  auto response = client->get(server_url, credentials);
  if (!response) {
    const auto& error = response.error();
    const char* step = error.stage == HttpError::Stage::sending ? "Failed to fetch versions: "
                                                                : "Failed to read response: ";
    return std::unexpected(step + error.description);
  }
  // Whatever the status: an error page simply has no links.
  const std::string text = decode_body(response->body, response->content_type);
  if (auto names = json_name_list(text)) return *names;  // a list is answered as given
  auto names = dctl_names_from_page(text);
  // A JSON list is returned even when empty; only the HTML path reports finding no files as an
  // error.
  if (names.empty()) return std::unexpected("No DCTL files found on server");
  return names;
}

}  // namespace corvane::net
