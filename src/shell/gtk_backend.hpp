#pragma once

// State of the GTK/WebKitGTK backend, shared by its source files only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_context.hpp"
#include "shell/application.hpp"
#include "shell/bridge.hpp"
#include "shell/gobject_ptr.hpp"

namespace corvane::shell {

// The private scheme the embedded assets are served under; the page's origin is
// corvane://localhost.
inline constexpr const char* ASSET_SCHEME = "corvane";
inline constexpr std::string_view ASSET_ORIGIN = "corvane://localhost";

struct ApplicationBackend final : ShellHost {
  AppContext context;
  const WindowSettings* window_settings = nullptr;
  std::optional<OpenerOptions> opener;
  bool automation = false;

  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<WebKitUserContentManager> content_manager;
  GtkWidget* window = nullptr;    // owned by GTK as a toplevel
  WebKitWebView* view = nullptr;  // owned by the window
  std::unique_ptr<Bridge> bridge;
  std::vector<std::string> recorded_urls_;
  bool quitting = false;

  void quit();

  // ShellHost
  [[nodiscard]] std::string shell_version() const override;
  [[nodiscard]] std::string window_title() const override;
  [[nodiscard]] Size window_inner_size() const override;
  [[nodiscard]] bool window_resizable() const override;
  void set_window_size(Size size) override;
  void close_window() override;
  void open_url(const std::string& url, Done done) override;
  [[nodiscard]] std::optional<std::vector<std::string>> recorded_urls() const override;
};

// Each installs one piece; together they make the running application.
void register_asset_scheme(ApplicationBackend& backend);
void install_bridge(ApplicationBackend& backend);
void install_editing_shortcuts(ApplicationBackend& backend);
void install_load_report(ApplicationBackend& backend);  // bench builds only
void install_navigation_policy(ApplicationBackend& backend);
void install_automation(ApplicationBackend& backend);
[[nodiscard]] std::expected<void, std::string> create_window(ApplicationBackend& backend);

}  // namespace corvane::shell
