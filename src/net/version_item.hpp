#pragma once

#include <string>

namespace corvane::net {

// One version of the plug-in that the catalogue offers for a platform.
struct VersionItem {
  std::string changelog;
  std::string filename;
  std::string version;

  friend bool operator==(const VersionItem&, const VersionItem&) = default;
};

}  // namespace corvane::net
