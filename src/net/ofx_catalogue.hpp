#pragma once

#include <expected>
#include <string>
#include <vector>

#include "net/credentials.hpp"
#include "net/version_item.hpp"

namespace corvane::net {

// Lists the plug-in versions the download server offers for one platform, in catalogue order.
[[nodiscard]] std::expected<std::vector<VersionItem>, std::string> fetch_ofx_versions(
    const std::string& server_url, const std::string& platform, const Credentials& credentials);

}  // namespace corvane::net
