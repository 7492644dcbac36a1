#pragma once

#include <expected>
#include <string>
#include <vector>

#include "net/credentials.hpp"

namespace corvane::net {

// Lists the DCTL files that a server folder offers (a JSON list of names or an HTML index).
[[nodiscard]] std::expected<std::vector<std::string>, std::string> fetch_versions(
    const std::string& server_url, const Credentials& credentials);

}  // namespace corvane::net
