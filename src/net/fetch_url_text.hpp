#pragma once

#include <expected>
#include <string>

namespace corvane::net {

// Fetches any URL and answers with its body as text, whatever the status code.
[[nodiscard]] std::expected<std::string, std::string> fetch_url_text(const std::string& url);

}  // namespace corvane::net
