/*
 * Keeps the window on the application's page. The decide-policy handler lets through navigations
 * to the asset origin or to about: URLs and ignores every other navigation and new-window request.
 * It also passes a new-window request to the opener when an opener is set, the scheme is http,
 * https, mailto or tel, and the window's permissions allow opening that URL.
 */
#include "shell/gtk_backend.hpp"
#include "shell/page_scripts.hpp"
#include "shell/permissions.hpp"

namespace corvane::shell {

namespace {

bool stays_on_page(std::string_view uri) {
  // Because the prefix test includes the trailing "/", an origin whose text merely begins with
  // ASSET_ORIGIN's text does not count as the same origin.
  return uri.starts_with(std::string(ASSET_ORIGIN) + "/") || uri == ASSET_ORIGIN ||
         uri.starts_with("about:");
}

bool opener_scheme(std::string_view uri) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    // The size check keeps the compare within uri; case is ignored, so "HTTPS:" matches.
    if (uri.size() >= scheme.size() &&
        g_ascii_strncasecmp(uri.data(), scheme.data(), scheme.size()) == 0) {
      return true;
    }
  }
  return false;
}

// The window never leaves the page: navigation is kept to the application's origin, and a
// request for a new window goes to the opener when its scheme is one the opener handles.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& backend = *static_cast<ApplicationBackend*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Returning FALSE leaves every other kind of decision, such as responses, to WebKit's default
    // handling.
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw == nullptr ? std::string() : std::string(raw);

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && stays_on_page(uri)) return FALSE;

  webkit_policy_decision_ignore(decision);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && backend.opener &&
      opener_scheme(uri) &&
      check_permission(
          backend.context.permissions,
          {backend.window_settings->label, OPEN_URL_OPERATION, PermissionGroup::url_opener, uri})) {
    // Any result of the opener is dropped; the request has already been ignored either way.
    backend.open_url(uri, [](std::expected<void, std::string>) {});
  }
  return TRUE;
}

}  // namespace

void install_navigation_policy(ApplicationBackend& backend) {
  g_signal_connect(backend.view, "decide-policy", G_CALLBACK(on_decide_policy), &backend);
}

}  // namespace corvane::shell
