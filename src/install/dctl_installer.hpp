#pragma once

#include <expected>
#include <string>

#include "install/locations.hpp"
#include "net/credentials.hpp"

namespace corvane::install {

// Downloads one DCTL file into the maker's folder of DaVinci Resolve's LUT folder.
[[nodiscard]] std::expected<std::string, std::string> install_dctl(
    const std::string& server_url, const std::string& filename,
    const net::Credentials& credentials, const Locations& locations);

}  // namespace corvane::install
