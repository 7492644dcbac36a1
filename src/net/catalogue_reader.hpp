#pragma once

#include <string_view>
#include <vector>

#include "net/version_item.hpp"

namespace corvane::net {

// The items a catalogue document offers for `platform`, in document order. The document may be
// any of the three accepted shapes, tried in turn: versions with per-platform file names
// ({"versions": [...]}), per-platform lists of file names ({"mac": [...], "win": [...]}), or one
// list of file names for all platforms. Empty when no shape yields an item.
[[nodiscard]] std::vector<VersionItem> catalogue_items(std::string_view document,
                                                       std::string_view platform);

}  // namespace corvane::net
