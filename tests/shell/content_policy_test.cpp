/*
 * Tests the Content Security Policy helpers. add_sources appends source expressions to one named
 * directive. apply_content_policy replaces each nonce placeholder in a page with a fresh nonce and
 * adds those nonces and the given digests to the policy. The last test only checks that
 * random_nonce does not repeat over 50 calls.
 */
#include "shell/content_policy.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvane::shell {
namespace {

// A policy in which script-src and style-src are both present, so additions land inside existing
// directives.
constexpr std::string_view APP_POLICY =
    "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src 'self' "
    "'unsafe-inline'; style-src 'self' 'unsafe-inline';";

TEST(ContentPolicy, AddsSourcesToTheNamedDirectiveOnly) {
  struct Case {
    std::string policy;
    std::string directive;
    std::vector<std::string> sources;
    std::string expected;
  };
  // Directive names are matched ignoring case but as whole names, so "script-src-elem" is skipped.
  // Sources go after the directive's last source, keeping its spacing and any trailing blanks. A
  // missing directive is appended, copying default-src's sources if there are any and adding "; "
  // when the policy does not already end in ";". An empty source list leaves the policy unchanged.
  const std::vector<Case> cases{
      {std::string(APP_POLICY),
       "script-src",
       {"'sha256-abc='"},
       "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src 'self' "
       "'unsafe-inline' 'sha256-abc='; style-src 'self' 'unsafe-inline';"},
      {std::string(APP_POLICY),
       "style-src",
       {"'nonce-7'", "'nonce-8'"},
       "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src 'self' "
       "'unsafe-inline'; style-src 'self' 'unsafe-inline' 'nonce-7' 'nonce-8';"},
      {std::string(APP_POLICY), "script-src", {}, std::string(APP_POLICY)},
      // The last directive without a closing semicolon, and odd spacing and case.
      {"default-src 'none';  SCRIPT-SRC  'self'  ",
       "script-src",
       {"'x'"},
       "default-src 'none';  SCRIPT-SRC  'self' 'x'  "},
      // "script-src-elem" is another directive, not script-src.
      {"script-src-elem 'self'; script-src 'none'",
       "script-src",
       {"'x'"},
       "script-src-elem 'self'; script-src 'none' 'x'"},
      // A missing directive starts from default-src, so it is never stricter than before.
      {"default-src 'self' https://a;",
       "script-src",
       {"'x'"},
       "default-src 'self' https://a; script-src 'self' https://a 'x';"},
      {"img-src *", "script-src", {"'x'"}, "img-src *; script-src 'x';"},
      {"", "script-src", {"'x'"}, "script-src 'x';"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_sources(c.policy, c.directive, c.sources), c.expected) << c.policy;
  }
}

// Placeholders are replaced in document order, one generator call each, so the scripts get 41 and
// 42 and the style gets 43. Script nonces come before the digests in script-src, and the style
// nonce goes to style-src.
TEST(ContentPolicy, EachNoncePlaceholderGetsAFreshNonce) {
  int counter = 40;
  const auto policed = apply_content_policy(
      "<script nonce=\"__CORVANE_SCRIPT_NONCE__\">a()</script>"
      "<script nonce=\"__CORVANE_SCRIPT_NONCE__\">b()</script>"
      "<style nonce=\"__CORVANE_STYLE_NONCE__\"></style>",
      APP_POLICY, {"'sha256-main'"}, [&] { return std::to_string(++counter); });
  EXPECT_EQ(policed.html,
            "<script nonce=\"41\">a()</script><script nonce=\"42\">b()</script>"
            "<style nonce=\"43\"></style>");
  EXPECT_EQ(policed.content_policy,
            "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src "
            "'self' 'unsafe-inline' 'nonce-41' 'nonce-42' 'sha256-main'; style-src 'self' "
            "'unsafe-inline' 'nonce-43';");
}

// With no placeholder the generator is never called, and the result equals adding the digests
// alone.
TEST(ContentPolicy, PageWithoutPlaceholdersOnlyGainsDigests) {
  const auto policed = apply_content_policy("<p>hi</p>", APP_POLICY, {"'sha256-main'"},
                                            [] { return std::string("unused"); });
  EXPECT_EQ(policed.html, "<p>hi</p>");
  EXPECT_EQ(policed.content_policy, add_sources(APP_POLICY, "script-src", {"'sha256-main'"}));
}

TEST(ContentPolicy, RandomNoncesDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(random_nonce());
  // All 50 values must be distinct.
  EXPECT_EQ(seen.size(), 50U);
}

}  // namespace
}  // namespace corvane::shell
