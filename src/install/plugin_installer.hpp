#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "install/locations.hpp"
#include "install/privileged_step.hpp"
#include "net/credentials.hpp"

namespace corvane::install {

// Downloads a plug-in archive, unpacks it and replaces the installed bundle in one privileged step.
[[nodiscard]] std::expected<std::string, std::string> install_ofx(
    const std::string& server_url, const std::string& filename, const net::Credentials& credentials,
    const Locations& locations, const PrivilegedStep& privileged_step);

// The version a success message names: the first "_"-separated piece of `filename` that begins
// with a lower-case "v", or "unknown".
[[nodiscard]] std::string version_from_filename(std::string_view filename);

}  // namespace corvane::install
