/*
 * Answers one request of the application's origin: find_asset resolves the path, with its fallback
 * to the page, then decompress_asset inflates it and content_type_for names its type. Non-HTML
 * bodies go out unchanged and with no policy. HTML passes through apply_content_policy, which
 * swaps nonce placeholders for values from next_nonce and builds the header from the context's
 * policy and the script digests.
 */
#include "shell/asset_server.hpp"

#include "shell/assets.hpp"
#include "shell/content_policy.hpp"

namespace corvane::shell {

std::expected<AssetResponse, std::string> serve_asset(
    const AppContext& context, std::string_view request_path,
    const std::function<std::string()>& next_nonce) {
  const EmbeddedAsset* asset = find_asset(context.assets, request_path);
  if (asset == nullptr) return std::unexpected("no asset answers " + std::string(request_path));
  auto content = decompress_asset(*asset);
  if (!content) return std::unexpected(content.error());

  AssetResponse response{std::string(asset->path), content_type_for(asset->path, *content), {}, {}};
  if (!response.content_type.starts_with("text/html")) {
    response.body = std::move(*content);
    return response;
  }
  // Every page gets the shared script file digests. Inline digests are added only for entries
  // whose path equals the resolved asset's path, so a request that falls back to index.html takes
  // index.html's digests.
  std::vector<std::string> digests = context.script_file_digests;
  for (const auto& page : context.inline_script_digests) {
    if (page.path == asset->path)
      digests.insert(digests.end(), page.digests.begin(), page.digests.end());
  }
  auto policed =
      apply_content_policy(std::move(*content), context.content_policy, digests, next_nonce);
  response.body = std::move(policed.html);
  response.content_policy = std::move(policed.content_policy);
  return response;
}

}  // namespace corvane::shell
