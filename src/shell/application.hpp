#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_context.hpp"
#include "shell/bridge.hpp"

namespace corvane::shell {

// The running window, webview and bridge; defined by the platform backend.
struct ApplicationBackend;

struct OpenerOptions {
  bool intercept_links = true;
};

// Builds and runs the application: the one window from the context, the page served from the
// embedded assets, the script bridge, and the event loop on the calling (main) thread.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The URL opener: the page's openUrl() and, optionally, interception of new-window links.
  Application& add_opener(OpenerOptions options);
  // Replaces the default handler, which knows no command.
  Application& set_command_handler(CommandDispatch handler);
  // Lets WebKitWebDriver drive the window; opened URLs are recorded instead of launched.
  // For tests only.
  Application& allow_automation(bool allowed);

  // Returns once the window is closed or Quit is chosen; an error when the window system, the
  // window or the webview cannot be set up.
  [[nodiscard]] std::expected<void, std::string> run(AppContext context);

 private:
  std::unique_ptr<ApplicationBackend> backend_;
  std::optional<OpenerOptions> opener_;
  CommandDispatch commands_;
  bool automation_ = false;
};

}  // namespace corvane::shell
