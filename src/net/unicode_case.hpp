#pragma once

#include <string>
#include <string_view>

namespace corvane::net {

// Full Unicode lower-case mapping, independent of the user's locale. Malformed UTF-8 input
// comes back with U+FFFD in place of the malformed bytes.
[[nodiscard]] std::string unicode_lower(std::string_view utf8);

}  // namespace corvane::net
