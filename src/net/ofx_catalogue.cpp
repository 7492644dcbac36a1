/*
 * Fetches the download server's catalogue for one platform and turns it into version items. It
 * builds a fresh client and requests the catalogue URL with the given credentials. It decodes the
 * body by its Content-Type and hands the text to catalogue_items. Each failure becomes a message
 * that starts with the step that failed.
 */
#include "net/ofx_catalogue.hpp"

#include "net/catalogue_reader.hpp"
#include "net/catalogue_url.hpp"
#include "net/http_client.hpp"

namespace corvane::net {

std::expected<std::vector<VersionItem>, std::string> fetch_ofx_versions(
    const std::string& server_url, const std::string& platform, const Credentials& credentials) {
  auto client = create_http_client();
  if (!client) return std::unexpected("Failed to fetch versions: " + client.error());
  auto response = client->get(catalogue_url(server_url, platform), credentials);
  if (!response) {
    const auto& error = response.error();
    // For example, a refused connection reads "Failed to fetch versions: error sending request for
    // url (...)", while a body cut short reads "Failed to read response: ...".
    const char* step = error.stage == HttpError::Stage::sending ? "Failed to fetch versions: "
                                                                : "Failed to read response: ";
    return std::unexpected(step + error.description);
  }
  // Whatever the status, the body is read as a catalogue; an error page fits no shape.
  auto items = catalogue_items(decode_body(response->body, response->content_type), platform);
  if (items.empty()) return std::unexpected("No OFX files found for platform: " + platform);
  return items;
}

}  // namespace corvane::net
