#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::shell {

// Families of the shell's built-in operations. A group is granted to a window as a whole.
enum class PermissionGroup {
  app_information,    // name, version, identifier, bundle kind, shell version
  events,             // send, listen, unlisten
  images,             // make images and read their pixels
  menus,              // build and install menus
  paths,              // resolve and split paths
  resources,          // release native objects held by the page
  status_bar_icon,    // the status-bar icon
  webviews,           // list webviews, read their geometry, toggle the inspector
  windows,            // read window state (no changes)
  window_management,  // create, move, resize, close or hide windows
  url_opener,         // open URLs with the system's default handler (within the URL scope)
};

// What the page in one window may use.
struct PermissionSet {
  std::string window_label;
  std::vector<PermissionGroup> groups;
  std::vector<std::string> url_scope;  // glob patterns, "*" matches any run of characters
};

// A request to run one built-in operation, as the permission check sees it.
struct OperationRequest {
  std::string_view window_label;
  std::string_view operation;  // the name the page called, used in refusal texts
  PermissionGroup group;
  std::optional<std::string_view> url;  // set for operations that open a URL
};

// Allowed when the window's set holds the operation's group and, for a URL, the URL matches one
// of the scope's patterns. The error is the text the page's call is rejected with.
[[nodiscard]] std::expected<void, std::string> check_permission(
    const std::vector<PermissionSet>& permissions, const OperationRequest& request);

// Glob match where '*' stands for any run of characters (also none) and everything else is
// literal.
[[nodiscard]] bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace corvane::shell
