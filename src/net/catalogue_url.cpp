#include "net/catalogue_url.hpp"

namespace corvane::net {

namespace {

// Removes `suffix` from the end while the text ends with it. An empty suffix removes nothing
// (taking it away "while the text ends with it" would never stop).
void strip_repeatedly(std::string& text, std::string_view suffix) {
  if (suffix.empty()) return;
  while (text.ends_with(suffix)) text.resize(text.size() - suffix.size());
}

}  // namespace

std::string catalogue_url(std::string_view server_url, std::string_view platform) {
  std::string folder(server_url);
  const std::string platform_text(platform);
  if (!folder.empty() && folder.back() == '/') {
    strip_repeatedly(folder, platform_text + "/");
  } else {
    strip_repeatedly(folder, "/" + platform_text);
    strip_repeatedly(folder, platform_text);
  }
  strip_repeatedly(folder, "/");
  return folder + "/OFX-versions.json";
}

std::string version_from_file_name(std::string_view file_name) {
  const auto start = file_name.find('v');
  if (start == std::string_view::npos) return "unknown";
  const auto rest = file_name.substr(start + 1);
  return std::string(rest.substr(0, rest.find_first_of("_v")));
}

}  // namespace corvane::net
