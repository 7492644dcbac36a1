#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "net/credentials.hpp"

namespace corvane::install {

// Each byte outside RFC 3986's unreserved set (letters, digits, "-", ".", "_", "~") as "%XX",
// upper-case hexadecimal.
[[nodiscard]] std::string percent_encode(std::string_view name);

// The URL of `filename` in the server folder `server_url`: a "/" between them unless the folder
// URL already ends in one.
[[nodiscard]] std::string download_url(std::string_view server_url, std::string_view filename);

// "404 Not Found": the code and its standard reason phrase, or "<unknown status code>".
[[nodiscard]] std::string status_text(long status);

// Downloads `url` whole into memory, accepting only a 2xx answer. The error is the command's
// text ("Failed to download file: ...", "Download failed with status: ...",
// "Failed to read file data: ...").
[[nodiscard]] std::expected<std::string, std::string> download_file(
    const std::string& url, const net::Credentials& credentials);

}  // namespace corvane::install
