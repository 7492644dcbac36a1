/*
 * Edits a Content-Security-Policy text for one HTML page. Placeholders in the page become fresh
 * nonces, and those nonces and the script digests are written into the script-src and style-src
 * directives. The policy is handled as plain text split on ';', so all other directives keep their
 * exact spelling and spacing.
 */
#include "shell/content_policy.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace corvane::shell {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f");
  return text.substr(first, last - first + 1);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Holds offsets into the policy text; begin stays npos when no directive matched.
struct DirectiveSpan {
  std::size_t begin = std::string_view::npos;  // start of the directive's text
  std::size_t end = 0;                         // one past its last non-blank character
};

// Trims each ';'-separated part and compares its first word to name, ignoring case; the first
// match wins. For "a; script-src x " the span covers "script-src x", so text inserted at end lands
// before the trailing blank.
DirectiveSpan find_directive(std::string_view policy, std::string_view name) {
  std::size_t start = 0;
  while (start <= policy.size()) {
    auto stop = policy.find(';', start);
    if (stop == std::string_view::npos) stop = policy.size();
    const std::string_view part = policy.substr(start, stop - start);
    const std::string_view directive = trim(part);
    const std::string_view directive_name = directive.substr(0, directive.find_first_of(" \t"));
    if (!directive.empty() && equal_ignoring_case(directive_name, name)) {
      const std::size_t begin = start + static_cast<std::size_t>(directive.data() - part.data());
      return {begin, begin + directive.size()};
    }
    start = stop + 1;
  }
  return {};
}

std::string joined(const std::vector<std::string>& sources) {
  std::string text;
  for (const auto& source : sources) text += " " + source;
  return text;
}

}  // namespace

std::string add_sources(std::string_view policy, std::string_view directive,
                        const std::vector<std::string>& sources) {
  std::string result(policy);
  if (sources.empty()) return result;
  if (const auto span = find_directive(policy, directive); span.begin != std::string_view::npos) {
    result.insert(span.end, joined(sources));
    return result;
  }
  std::string added(directive);
  if (const auto fallback = find_directive(policy, "default-src");
      fallback.begin != std::string_view::npos) {
    // Skips the 11 characters of the name "default-src" to copy only its sources. With
    // "default-src 'self'; img-src *" and the source 'nonce-1', the result is "default-src 'self';
    // img-src *; script-src 'self' 'nonce-1';".
    added += policy.substr(fallback.begin + 11, fallback.end - fallback.begin - 11);
  }
  added += joined(sources);
  const std::string_view kept = trim(policy);
  if (kept.empty()) return added + ";";
  // A policy that already ends in ';' gets only a space before the new directive.
  return std::string(kept) + (kept.ends_with(';') ? " " : "; ") + added + ";";
}

PolicedPage apply_content_policy(std::string html, std::string_view policy,
                                 const std::vector<std::string>& script_digests,
                                 const std::function<std::string()>& next_nonce) {
  std::vector<std::string> script_sources;
  std::vector<std::string> style_sources;
  const auto replace_placeholders = [&](std::string_view placeholder,
                                        std::vector<std::string>& sources) {
    for (auto at = html.find(placeholder); at != std::string::npos;
         at = html.find(placeholder, at)) {
      const std::string nonce = next_nonce();
      html.replace(at, placeholder.size(), nonce);
      // Searching resumes after the inserted nonce, so each placeholder occurrence is replaced
      // exactly once and gets its own nonce.
      at += nonce.size();
      sources.push_back("'nonce-" + nonce + "'");
    }
  };
  replace_placeholders(SCRIPT_NONCE_PLACEHOLDER, script_sources);
  replace_placeholders(STYLE_NONCE_PLACEHOLDER, style_sources);
  // Digests follow the nonces in script-src; style-src receives nonces only.
  script_sources.insert(script_sources.end(), script_digests.begin(), script_digests.end());

  std::string composed = add_sources(policy, "script-src", script_sources);
  composed = add_sources(composed, "style-src", style_sources);
  return {std::move(html), std::move(composed)};
}

std::string random_nonce() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<char*>(&value);
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked, so the loop keeps filling. EINTR is retried, and
  // any other error falls back to two draws from std::random_device.
  while (filled < sizeof value) {
    const auto got = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      std::random_device fallback;
      value = (std::uint64_t{fallback()} << 32) | fallback();
      break;
    }
  }
  // The value is printed in decimal, so a nonce has 1 to 20 digits.
  return std::to_string(value);
}

}  // namespace corvane::shell
