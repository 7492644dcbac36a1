#pragma once

#include <expected>
#include <string>

#include "install/locations.hpp"

namespace corvane::install {

// Which version of the plug-in is installed, read from the bundle's Info.plist or version.txt.
[[nodiscard]] std::expected<std::string, std::string> get_installed_ofx_version(
    const Locations& locations = default_locations());

}  // namespace corvane::install
