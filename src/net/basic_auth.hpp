#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/credentials.hpp"

namespace corvane::net {

// Standard Base64 (RFC 4648 alphabet, "=" padding).
[[nodiscard]] std::string base64_encode(std::string_view bytes);

// "Basic " + Base64 of "user:password" when the credentials are usable, else nothing. The value
// is a secret: it goes into the request and nowhere else.
[[nodiscard]] std::optional<std::string> basic_authorization(const Credentials& credentials);

}  // namespace corvane::net
