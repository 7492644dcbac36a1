#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"
#include "shell/permissions.hpp"

namespace corvane::shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct Size {
  int width = 0;
  int height = 0;
};

// The settings of one window. Everything not listed keeps the toolkit's default.
struct WindowSettings {
  std::string label;
  std::string page;  // asset path the window opens, e.g. "index.html"
  std::string title;
  Size size;
  Size min_size;
  Size max_size;
  bool resizable = true;
};

// An RGBA image, 8 bits per channel, rows without padding.
struct Icon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

// Digests of the inline scripts of one HTML asset, as CSP sources ('sha256-...').
struct InlineScriptDigests {
  std::string path;
  std::vector<std::string> digests;
};

// Everything the window layer needs to know about the application, fixed at build time and never
// changed once the application runs.
struct AppContext {
  Identity identity;
  std::vector<WindowSettings> windows;
  std::string content_policy;
  std::vector<std::string> script_file_digests;  // CSP sources of the script assets
  std::vector<InlineScriptDigests> inline_script_digests;
  AssetTable assets;
  Icon icon;
  std::vector<PermissionSet> permissions;
  std::vector<std::string> page_scripts;  // injected in this order before any page script
};

}  // namespace corvane::shell
