#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::net {

// A URL as the client will request it.
struct RequestUrl {
  std::string for_request;  // what goes to the transfer (spaces and non-ASCII percent-encoded)
  std::string for_display;  // parsed, normalised, without user info: safe to put into a text
};

// Why a URL cannot be requested: the normalised form when it parsed at all (a scheme other than
// http and https), nothing when it did not parse or names no host.
struct UnusableUrl {
  std::optional<std::string> for_display;
};

// Accepts only absolute http and https URLs with a host.
[[nodiscard]] std::expected<RequestUrl, UnusableUrl> parse_request_url(std::string_view url);

// The normalised form of `url` without user info (for a URL the transfer reports back, such as
// the target of a redirect); `url` itself with any user info cut out when it does not parse.
[[nodiscard]] std::string display_url(std::string_view url);

}  // namespace corvane::net
