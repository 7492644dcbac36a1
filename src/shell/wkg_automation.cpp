/*
 * Lets WebDriver sessions automate the application. install_automation allows automation on the
 * web context and answers each started session with the product name and version. It hands back
 * the existing view for every create-web-view request and closes the window when that view asks to
 * close.
 */
#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // Every view a session asks for is the one backend view; no new view is made.
  return static_cast<ApplicationBackend*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& backend = *static_cast<ApplicationBackend*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, backend.context.identity.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Fields the version text lacks stay 0, so "1.4" is reported as 1.4.0.
  std::sscanf(backend.context.identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major),
                                      static_cast<guint64>(minor), static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  // Only this function's own reference to the info is released here.
  webkit_application_info_unref(info);
  // Every handler shares the backend pointer, so the backend must outlive the web context and the
  // view.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), &backend);
}

}  // namespace

// WebKitWebDriver launches the application with --automation and drives its one webview.
void install_automation(ApplicationBackend& backend) {
  webkit_web_context_set_automation_allowed(backend.web_context.get(), TRUE);
  g_signal_connect(backend.web_context.get(), "automation-started",
                   G_CALLBACK(on_automation_started), &backend);
  // A session ends with a close request for its view; the application ends with it.
  g_signal_connect_swapped(backend.view, "close",
                           G_CALLBACK(+[](ApplicationBackend* self) { self->close_window(); }),
                           &backend);
}

}  // namespace corvane::shell
