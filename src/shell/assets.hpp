#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace corvane::shell {

// One file of the page, stored Brotli-compressed inside the program.
struct EmbeddedAsset {
  std::string_view path;  // without a leading "/", e.g. "assets/app-icon.png"
  std::span<const std::uint8_t> compressed;
};

using AssetTable = std::span<const EmbeddedAsset>;

// Percent-decodes a request path; byte sequences that are not UTF-8 become U+FFFD.
[[nodiscard]] std::string percent_decode_lossy(std::string_view path);

// The asset that answers a request path: the path itself, then with ".html", then with
// "/index.html", then "index.html". Null only when even "index.html" is missing.
[[nodiscard]] const EmbeddedAsset* find_asset(AssetTable assets, std::string_view request_path);

[[nodiscard]] std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset);

// MIME type from the extension, falling back to a look at the content.
[[nodiscard]] std::string content_type_for(std::string_view path, std::string_view content);

}  // namespace corvane::shell
