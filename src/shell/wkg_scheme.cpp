/*
 * Serves the application's embedded assets under ASSET_SCHEME. serve asks serve_asset for the
 * request's path and fails the request as not found when that fails. Otherwise it answers with
 * status 200 and the asset's content type, plus a Content-Security-Policy header when the asset
 * has a policy.
 */
#include <libsoup/soup.h>

#include "shell/asset_server.hpp"
#include "shell/content_policy.hpp"
#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

void fail(WebKitURISchemeRequest* request, int code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& backend = *static_cast<const ApplicationBackend*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing path is served as the empty path; random_nonce is passed through for serve_asset's
  // own use.
  auto served = serve_asset(backend.context, path == nullptr ? "" : path, random_nonce);
  if (!served) return fail(request, G_IO_ERROR_NOT_FOUND, served.error());

  // The body moves to the heap so the GBytes can own it without a copy; the free function deletes
  // the string when the last reference to the bytes goes.
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body);
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  // Only this reference is dropped; the stream holds its own, so the body lives as long as the
  // stream.
  g_bytes_unref(bytes);

  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Content-Type is set both on the response itself and in the header list handed over with it.
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->content_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served->content_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(ApplicationBackend& backend) {
  webkit_web_context_register_uri_scheme(backend.web_context.get(), ASSET_SCHEME, serve, &backend,
                                         nullptr);
}

}  // namespace corvane::shell
