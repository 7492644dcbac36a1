/*
 * Lower-cases UTF-8 text. Pure ASCII takes a byte-wise shortcut, and anything else goes through
 * ICU's root-locale mapping, so the result never depends on the user's locale.
 */
#include "net/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace corvane::net {

std::string unicode_lower(std::string_view utf8) {
  // Both paths agree on ASCII: "ABC" becomes "abc" either way.
  if (std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(utf8);
    std::ranges::transform(out, out.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace corvane::net
