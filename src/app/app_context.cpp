/*
 * Fills in the one application context the shell runs: a fixed identity, a single window labelled
 * main, the content policy with the embedded scripts' digests, the embedded page assets and icon,
 * the main window's permissions, and the two page scripts.
 */
#include "app/app_context.hpp"

#include "app/embedded_assets.hpp"
#include "shell/page_scripts.hpp"

namespace corvane::app {

shell::AppContext generate_context() {
  using shell::PermissionGroup;
  shell::AppContext context;
  context.identity = {
      .product_name = "Corvane Plugins",
      .version = "1.0.0",
      .identifier = "com.corvane.plugins",
      .authors = "Corvane",
      .description = "Corvane Installer",
      .package_name = "corvane",
  };
  // Default, minimum and maximum size are all 800 by 1000 and resizing is off, so the window has
  // exactly one size.
  context.windows.push_back({
      .label = "main",
      .page = "index.html",
      .title = "Corvane Plugins",
      .size = {800, 1000},
      .min_size = {800, 1000},
      .max_size = {800, 1000},
      .resizable = false,
  });
  context.content_policy = std::string(CONTENT_POLICY);
  context.script_file_digests = embedded_script_digests();
  context.inline_script_digests = embedded_inline_script_digests();
  context.assets = embedded_assets();
  context.icon = embedded_icon();
  // window_label must match the label of the window pushed above, "main", for these groups and URL
  // patterns to apply to it.
  context.permissions.push_back({
      .window_label = "main",
      .groups = {PermissionGroup::app_information, PermissionGroup::events, PermissionGroup::images,
                 PermissionGroup::menus, PermissionGroup::paths, PermissionGroup::resources,
                 PermissionGroup::status_bar_icon, PermissionGroup::webviews,
                 PermissionGroup::windows, PermissionGroup::url_opener},
      .url_scope = {"http://*", "https://*", "mailto:*", "tel:*"},
  });
  context.page_scripts = {shell::bridge_script(), shell::opener_script(/*intercept_links=*/true)};
  return context;
}

}  // namespace corvane::app
