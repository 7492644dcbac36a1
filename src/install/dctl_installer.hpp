#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "install/locations.hpp"
#include "net/credentials.hpp"

namespace corvane::install {

// Downloads one DCTL file into the maker's folder of DaVinci Resolve's LUT folder.
[[nodiscard]] std::expected<std::string, std::string> install_dctl(
    const std::string& server_url, const std::string& filename, const net::Credentials& credentials,
    const Locations& locations);

// A path as a quoted, escaped text: between double quotes, with '"' and '\\' escaped, control and
// other invisible characters as \u{..} (\t, \n, \r, \0 by name) and bytes that are not UTF-8
// as \xNN.
[[nodiscard]] std::string quoted_path(const std::filesystem::path& path);

}  // namespace corvane::install
