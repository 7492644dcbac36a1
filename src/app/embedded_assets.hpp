#pragma once

#include <string>
#include <vector>

#include "shell/app_context.hpp"

// Defined by the source that embed-assets generates from ui/ and icons/32x32.png.
namespace corvane::app {

[[nodiscard]] shell::AssetTable embedded_assets();
// CSP sources ('sha256-...') of the script files among the assets.
[[nodiscard]] std::vector<std::string> embedded_script_digests();
// CSP sources of each HTML asset's inline scripts.
[[nodiscard]] std::vector<shell::InlineScriptDigests> embedded_inline_script_digests();
[[nodiscard]] shell::Icon embedded_icon();

}  // namespace corvane::app
