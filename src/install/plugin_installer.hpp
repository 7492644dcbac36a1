#pragma once

#include <expected>
#include <string>

#include "install/locations.hpp"
#include "install/privileged_step.hpp"
#include "net/credentials.hpp"

namespace corvane::install {

// Downloads a plug-in archive, unpacks it and replaces the installed bundle in one privileged step.
[[nodiscard]] std::expected<std::string, std::string> install_ofx(
    const std::string& server_url, const std::string& filename,
    const net::Credentials& credentials, const Locations& locations,
    const PrivilegedStep& privileged_step);

}  // namespace corvane::install
