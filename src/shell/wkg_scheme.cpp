#include <libsoup/soup.h>

#include <algorithm>

#include "shell/assets.hpp"
#include "shell/content_policy.hpp"
#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

void fail(WebKitURISchemeRequest* request, int code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

std::vector<std::string> script_sources_for(const AppContext& context, std::string_view path) {
  std::vector<std::string> sources = context.script_file_digests;
  for (const auto& page : context.inline_script_digests) {
    if (page.path == path) sources.insert(sources.end(), page.digests.begin(), page.digests.end());
  }
  return sources;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& backend = *static_cast<const ApplicationBackend*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset* asset = find_asset(backend.context.assets, path == nullptr ? "" : path);
  if (asset == nullptr) return fail(request, G_IO_ERROR_NOT_FOUND, "no such asset");
  auto content = decompress_asset(*asset);
  if (!content) return fail(request, G_IO_ERROR_INVALID_DATA, content.error());

  const std::string type = content_type_for(asset->path, *content);
  std::optional<std::string> policy;
  if (type.starts_with("text/html")) {
    auto policed =
        apply_content_policy(std::move(*content), backend.context.content_policy,
                             script_sources_for(backend.context, asset->path), random_nonce);
    content = std::move(policed.html);
    policy = std::move(policed.content_policy);
  }

  auto* body = new std::string(std::move(*content));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body);
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  g_bytes_unref(bytes);

  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(ApplicationBackend& backend) {
  webkit_web_context_register_uri_scheme(backend.web_context.get(), ASSET_SCHEME, serve, &backend,
                                         nullptr);
}

}  // namespace corvane::shell
