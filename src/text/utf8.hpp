#pragma once

#include <string>
#include <string_view>

namespace corvane::text {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8, putting one U+FFFD in place of each maximal ill-formed subpart (as the WHATWG
// and Unicode recommend), and returns valid UTF-8.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// The Unicode White_Space property.
[[nodiscard]] bool is_unicode_white_space(char32_t code_point);

// Removes Unicode white space from both ends of valid UTF-8 text.
[[nodiscard]] std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace corvane::text
