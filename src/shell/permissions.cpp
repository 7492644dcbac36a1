/*
 * Grants or refuses a page's built-in operation. check_permission finds the window's PermissionSet
 * by its label and requires the operation's group in it. For an operation that opens a URL, it
 * lower-cases the URL's scheme and requires at least one url_scope pattern to match through
 * glob_matches. A URL without a well-formed scheme never matches, so it is refused whatever the
 * scope holds.
 */
#include "shell/permissions.hpp"

#include <algorithm>

namespace corvane::shell {

namespace {

// The first character of a scheme must be a letter; later ones may also be digits, '+', '-' or
// '.'.
bool is_scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// URL schemes are case-insensitive: "HTTPS://x" is matched as "https://x".
std::optional<std::string> with_lower_case_scheme(std::string_view url) {
  const auto colon = url.find(':');
  // No colon, or an empty scheme such as ":x", leaves nothing to compare, so the caller treats the
  // URL as out of scope.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string normalised(url);
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(normalised[i], i == 0)) return std::nullopt;
    if (normalised[i] >= 'A' && normalised[i] <= 'Z') normalised[i] += 'a' - 'A';
  }
  return normalised;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with back-tracking to the last '*'.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    // A '*' records its own position and the text position where its run begins, and first matches
    // the empty run.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::expected<void, std::string> check_permission(const std::vector<PermissionSet>& permissions,
                                                  const OperationRequest& request) {
  const auto set =
      std::ranges::find(permissions, request.window_label, &PermissionSet::window_label);
  if (set == permissions.end() ||
      std::ranges::find(set->groups, request.group) == set->groups.end()) {
    return std::unexpected("operation " + std::string(request.operation) + " is not allowed");
  }
  if (request.url) {
    const auto url = with_lower_case_scheme(*request.url);
    const bool in_scope =
        url && std::ranges::any_of(set->url_scope, [&](const std::string& pattern) {
          return glob_matches(pattern, *url);
        });
    if (!in_scope) {
      return std::unexpected("opening the URL " + std::string(*request.url) + " is not allowed");
    }
  }
  return {};
}

}  // namespace corvane::shell
