#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_context.hpp"

namespace corvane::shell {

// What the application's scheme answers for one request.
struct AssetResponse {
  std::string path;  // the asset that was served
  std::string content_type;
  std::string body;
  std::optional<std::string> content_policy;  // for HTML: the Content-Security-Policy header
};

// Serves a request path of the application's origin from the context's embedded assets: the
// lookup with its fallback to the page, decompression, content type and, for HTML, the content
// policy with the digest sources (and a fresh nonce for each nonce placeholder). Fails only when
// not even "index.html" exists or an asset cannot be decompressed.
[[nodiscard]] std::expected<AssetResponse, std::string> serve_asset(
    const AppContext& context, std::string_view request_path,
    const std::function<std::string()>& next_nonce);

}  // namespace corvane::shell
