/*
 * Configures and runs the GTK/WebKitGTK application. The builder setters record options. run
 * builds one ApplicationBackend that owns the context, the bridge and the WebKit objects, installs
 * each piece in a fixed order, and opens the first window on the start page. It then blocks in
 * gtk_main until quit.
 */
#include <algorithm>

#include "shell/gtk_backend.hpp"

namespace corvane::shell {

Application::Application() = default;
Application::~Application() = default;

Application& Application::add_opener(OpenerOptions options) {
  opener_ = options;
  return *this;
}

Application& Application::set_command_handler(CommandDispatch handler) {
  commands_ = std::move(handler);
  return *this;
}

Application& Application::allow_automation(bool allowed) {
  automation_ = allowed;
  return *this;
}

// The quitting flag makes gtk_main_quit run only once, even when Ctrl+Q and the window's destroy
// signal both ask for it.
void ApplicationBackend::quit() {
  if (quitting) return;
  quitting = true;
  gtk_main_quit();
}

std::expected<void, std::string> Application::run(AppContext context) {
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return std::unexpected("cannot open the display (is DISPLAY set?)");
  }

  // The backend is held on the heap by the Application, so the context that the Bridge keeps a
  // reference to stays at one address while the loop runs.
  backend_ = std::make_unique<ApplicationBackend>();
  auto& backend = *backend_;
  backend.context = std::move(context);
  backend.opener = opener_;
  backend.automation = automation_;
  if (backend.context.windows.empty()) {
    return std::unexpected("the application context defines no window");
  }
  // Only the first window's settings are used.
  backend.window_settings = &backend.context.windows.front();
  backend.bridge =
      std::make_unique<Bridge>(backend.context, commands_, backend, opener_.has_value());

  backend.web_context.reset(webkit_web_context_new());
  // The page is one local document: no back/forward or page cache is worth its memory.
  webkit_web_context_set_cache_model(backend.web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_sandbox_enabled(backend.web_context.get(), TRUE);
  // The scheme is registered and the content manager filled before the view is created, since the
  // view takes both at construction.
  register_asset_scheme(backend);

  backend.content_manager.reset(webkit_user_content_manager_new());
  install_bridge(backend);
  install_editing_shortcuts(backend);
#ifdef CORVANE_REPORT_PAGE_LOAD
  install_load_report(backend);
#endif

  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context.get(),
                   "user-content-manager", backend.content_manager.get(),
                   "is-controlled-by-automation", backend.automation ? TRUE : FALSE, nullptr));
  if (view == nullptr) return std::unexpected("cannot create the webview");
  backend.view = WEBKIT_WEB_VIEW(view);
  if (backend.automation) install_automation(backend);
  install_navigation_policy(backend);

  if (auto made = create_window(backend); !made) return made;

  const std::string start = std::string(ASSET_ORIGIN) + "/" + backend.window_settings->page;
  webkit_web_view_load_uri(backend.view, start.c_str());
  gtk_main();
  return {};
}

}  // namespace corvane::shell
