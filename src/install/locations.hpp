#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::install {

// The system-wide OFX plug-in folder and the plug-in's bundle inside it.
inline constexpr std::string_view OFX_PLUGINS_DIR = "/Library/OFX/Plugins";
inline constexpr std::string_view PLUGIN_BUNDLE_NAME = "Tamsel.ofx.bundle";

// DaVinci Resolve's system-wide LUT folder, then the maker's DCTL sub-folder.
[[nodiscard]] std::filesystem::path DCTL_INSTALL_DIR();

// The fixed system folders the installers write and the probe reads. Commands take them from
// this value so that tests and the developer tool can point them elsewhere; the application
// always uses default_locations().
struct Locations {
  std::filesystem::path plugins_dir{OFX_PLUGINS_DIR};
  std::filesystem::path dctl_dir{DCTL_INSTALL_DIR()};

  [[nodiscard]] std::filesystem::path installed_bundle() const {
    return plugins_dir / PLUGIN_BUNDLE_NAME;
  }
};

// The fixed folders, under the build's location root (empty, that is "/", except in test and
// demo builds, which keep the real system folders out of reach).
[[nodiscard]] Locations default_locations();

}  // namespace corvane::install
