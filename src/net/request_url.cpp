#include "net/request_url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace corvane::net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> get_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK || raw == nullptr) return std::nullopt;
  const std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return std::string(raw);
}

// Parses with the same rules as the transfer, minus the guessing of a missing scheme.
UrlHandle parse(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle) return nullptr;
  const std::string text(url);
  if (text.find('\0') != std::string::npos) return nullptr;
  const unsigned flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME;
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return nullptr;
  return handle;
}

// Host names compare without regard to ASCII case; show them as WHATWG URLs do, in lower case.
std::optional<std::string> normalised_without_user_info(CURLU* handle) {
  curl_url_set(handle, CURLUPART_USER, nullptr, 0);
  curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(handle, CURLUPART_OPTIONS, nullptr, 0);
  if (auto host = get_part(handle, CURLUPART_HOST)) {
    std::ranges::transform(*host, host->begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    curl_url_set(handle, CURLUPART_HOST, host->c_str(), 0);
  }
  return get_part(handle, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

}  // namespace

std::expected<RequestUrl, UnusableUrl> parse_request_url(std::string_view url) {
  const UrlHandle handle = parse(url);
  if (!handle) return std::unexpected(UnusableUrl{});
  const auto scheme = get_part(handle.get(), CURLUPART_SCHEME);
  const auto host = get_part(handle.get(), CURLUPART_HOST);
  auto for_request = get_part(handle.get(), CURLUPART_URL);
  // It parsed: from here on a refusal shows the URL.
  auto for_display = normalised_without_user_info(handle.get());
  const bool web_scheme = scheme && (*scheme == "http" || *scheme == "https");
  if (!web_scheme || !host || host->empty() || !for_request || !for_display) {
    return std::unexpected(UnusableUrl{std::move(for_display)});
  }
  return RequestUrl{std::move(*for_request), std::move(*for_display)};
}

std::string display_url(std::string_view url) {
  if (const UrlHandle handle = parse(url)) {
    if (auto shown = normalised_without_user_info(handle.get())) return *shown;
  }
  // Not a URL curl can parse: keep the text but never what could be a user name and password.
  std::string shown(url);
  const auto authority = shown.find("://");
  if (authority != std::string::npos) {
    const auto end = shown.find_first_of("/?#", authority + 3);
    const auto at = shown.rfind('@', end == std::string::npos ? shown.size() : end);
    if (at != std::string::npos && at > authority)
      shown.erase(authority + 3, at + 1 - (authority + 3));
  }
  return shown;
}

}  // namespace corvane::net
