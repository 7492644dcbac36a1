/*
 * Tests check_permission, which takes the permission sets and a request made of window label,
 * operation name, group and optional URL. It returns success or a refusal message. The window
 * label must match exactly and hold the group; only then is a URL checked against the set's glob
 * patterns. glob_matches supports '*' as a wildcard, and the whole text must match.
 */
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::shell {
namespace {

// A single set for "main", the same one BridgeTest builds.
const std::vector<PermissionSet>& app_permissions() {
  static const std::vector<PermissionSet> permissions{{
      "main",
      {PermissionGroup::app_information, PermissionGroup::windows, PermissionGroup::url_opener},
      {"http://*", "https://*", "mailto:*", "tel:*"},
  }};
  return permissions;
}

TEST(Permissions, WindowGroupAndUrlScope) {
  struct Case {
    std::string label;
    PermissionGroup group;
    std::optional<std::string> url;
    std::string refusal;  // empty: allowed
  };
  const std::string not_allowed = "operation op is not allowed";
  const std::vector<Case> cases{
      {"main", PermissionGroup::app_information, std::nullopt, ""},
      {"main", PermissionGroup::windows, std::nullopt, ""},
      {"main", PermissionGroup::window_management, std::nullopt, not_allowed},
      {"main", PermissionGroup::menus, std::nullopt, not_allowed},
      {"other", PermissionGroup::app_information, std::nullopt, not_allowed},
      {"Main", PermissionGroup::app_information, std::nullopt, not_allowed},
      {"", PermissionGroup::app_information, std::nullopt, not_allowed},
      {"main", PermissionGroup::url_opener, "https://corvane.com/downloads", ""},
      {"main", PermissionGroup::url_opener, "http://127.0.0.1:8765/x?y#z", ""},
      {"main", PermissionGroup::url_opener, "mailto:someone@example.com", ""},
      {"main", PermissionGroup::url_opener, "tel:+49123", ""},
      {"main", PermissionGroup::url_opener, "HTTPS://EXAMPLE.COM", ""},
      {"main", PermissionGroup::url_opener, "file:///etc/passwd",
       "opening the URL file:///etc/passwd is not allowed"},
      {"main", PermissionGroup::url_opener, "javascript:alert(1)",
       "opening the URL javascript:alert(1) is not allowed"},
      {"main", PermissionGroup::url_opener, "https:relative",
       "opening the URL https:relative is not allowed"},
      {"main", PermissionGroup::url_opener, "ftp://host/",
       "opening the URL ftp://host/ is not allowed"},
      {"main", PermissionGroup::url_opener, " https://x",
       "opening the URL  https://x is not allowed"},
      {"main", PermissionGroup::url_opener, "", "opening the URL  is not allowed"},
      // The group is checked before the URL.
      {"other", PermissionGroup::url_opener, "https://x", not_allowed},
  };
  for (const auto& c : cases) {
    // The request fields are, in order: window label, operation name, group and URL.
    const auto verdict = check_permission(app_permissions(), {c.label, "op", c.group, c.url});
    if (c.refusal.empty()) {
      EXPECT_TRUE(verdict) << c.label << " " << c.url.value_or("") << ": " << verdict.error();
    } else {
      ASSERT_FALSE(verdict) << c.label << " " << c.url.value_or("");
      EXPECT_EQ(verdict.error(), c.refusal);
    }
  }
}

TEST(Permissions, GlobMatching) {
  struct Case {
    std::string pattern;
    std::string text;
    bool matches;
  };
  // '*' matches any run of characters, including an empty run, '/' and a literal '*'. "a*c"
  // against "abcbc" needs the star to pass over the first 'c' and reach the final one.
  const std::vector<Case> cases{
      {"http://*", "http://", true},
      {"http://*", "http://a/b*c", true},
      {"http://*", "http:/", false},
      {"http://*", "https://a", false},
      {"*", "", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"a*c", "abcbc", true},
      {"exact", "exact", true},
      {"exact", "exactly", false},
      {"*.png", "dir/file.png", true},
      {"*.png", "file.png.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

}  // namespace
}  // namespace corvane::shell
