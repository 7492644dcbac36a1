#include "install/locations.hpp"

#ifndef CORVANE_LOCATION_ROOT
#define CORVANE_LOCATION_ROOT ""
#endif

namespace corvane::install {

std::filesystem::path DCTL_INSTALL_DIR() {
  return std::filesystem::path("/Library") / "Application Support" / "Blackmagic Design" /
         "DaVinci Resolve" / "LUT" / "DCTL" / "Corvane";
}

Locations default_locations() {
  const std::filesystem::path root{CORVANE_LOCATION_ROOT};
  if (root.empty()) return {};
  // relative_path() drops the leading "/" so the fixed folders land inside the root.
  return Locations{
      .plugins_dir = root / std::filesystem::path(OFX_PLUGINS_DIR).relative_path(),
      .dctl_dir = root / DCTL_INSTALL_DIR().relative_path(),
  };
}

}  // namespace corvane::install
