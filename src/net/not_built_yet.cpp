// Network commands not built yet: each answers with an error, never a made-up success.
#include "net/dctl_listing.hpp"
#include "net/fetch_url_text.hpp"
#include "net/ofx_catalogue.hpp"

namespace corvane::net {

// Returns this error for every URL without sending a request, so a caller never receives page
// text.
std::expected<std::string, std::string> fetch_url_text(const std::string&) {
  return std::unexpected("fetch_url_text is not available in this build");
}

// Fails before any request is made: the server URL, platform and credentials are not looked at.
std::expected<std::vector<VersionItem>, std::string> fetch_ofx_versions(const std::string&,
                                                                        const std::string&,
                                                                        const Credentials&) {
  return std::unexpected("fetch_ofx_versions is not available in this build");
}

// Like the others, it returns an error naming the command instead of an empty list.
std::expected<std::vector<std::string>, std::string> fetch_versions(const std::string&,
                                                                    const Credentials&) {
  return std::unexpected("fetch_versions is not available in this build");
}

}  // namespace corvane::net
