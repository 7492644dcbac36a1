#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::shell {

// Placeholders a page may hold where a fresh nonce belongs, e.g.
// <script nonce="__CORVANE_SCRIPT_NONCE__">.
inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__CORVANE_SCRIPT_NONCE__";
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__CORVANE_STYLE_NONCE__";

// Adds sources to the end of one directive of a policy text, leaving the rest of the text as it
// is. A directive that is missing is appended, starting from the default-src sources so that
// adding a source never makes the policy stricter than it was.
[[nodiscard]] std::string add_sources(std::string_view policy, std::string_view directive,
                                      const std::vector<std::string>& sources);

struct PolicedPage {
  std::string html;
  std::string content_policy;
};

// Prepares an HTML asset for serving: every nonce placeholder gets its own fresh number (taken
// from next_nonce), which is added to script-src or style-src, and the digest sources are added
// to script-src.
[[nodiscard]] PolicedPage apply_content_policy(std::string html, std::string_view policy,
                                               const std::vector<std::string>& script_digests,
                                               const std::function<std::string()>& next_nonce);

// A random number in decimal, for nonces.
[[nodiscard]] std::string random_nonce();

}  // namespace corvane::shell
