/*
 * Decodes and checks UTF-8. sequence_length reads one sequence at a byte index, using tighter
 * second-byte ranges that rule out overlong forms, surrogates and code points past U+10FFFF. The
 * validity check, the lossy copy and the trim all walk the text with it. The lossy copy keeps
 * well-formed bytes unchanged and writes U+FFFD for each failing run.
 */
#include "text/utf8.hpp"

#include <cstdint>

namespace corvane::text {

namespace {

// Length of the well-formed sequence starting at bytes[i], or 0 when it is ill-formed; on
// failure `consumed` is the length of the maximal ill-formed subpart (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t i, std::size_t& consumed,
                            char32_t& code_point) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  const std::uint8_t lead = byte(i);
  consumed = 1;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // 0xC0 and 0xC1 are rejected as lead bytes because they could only start overlong two-byte
  // forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    // E0 needs A0..BF next, so there is no overlong three-byte form; ED needs 80..9F, so there are
    // no surrogates D800..DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    // F0 needs 90..BF next, so there is no overlong four-byte form; F4 needs 80..8F, so nothing
    // goes past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= bytes.size()) return 0;
    const std::uint8_t next = byte(i + k);
    if (next < low || next > high) return 0;
    // The narrowed range applies only to the second byte; every later byte takes 80..BF.
    low = 0x80;
    high = 0xBF;
    code_point = (code_point << 6) | (next & 0x3Fu);
    // consumed counts the valid prefix so far. For E2 82 41, E2 82 passes and 41 fails, so
    // consumed is 2. One U+FFFD then replaces both bytes, and 41 is read again as its own
    // sequence.
    consumed = k + 1;
  }
  consumed = length;
  return length;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    char32_t cp = 0;
    const std::size_t length = sequence_length(bytes, i, consumed, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    char32_t cp = 0;
    const std::size_t length = sequence_length(bytes, i, consumed, cp);
    if (length == 0) {
      append_utf8(out, U'\uFFFD');
      i += consumed;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // Walk code points from the front, then find the last non-space one.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t consumed = 0;
    char32_t cp = 0;
    std::size_t length = sequence_length(text, i, consumed, cp);
    if (length == 0) {
      length = consumed;
      // An ill-formed run counts as U+FFFD, which is not white space, so it is kept inside the
      // trimmed text.
      cp = 0xFFFD;
    }
    if (!is_unicode_white_space(cp)) {
      if (begin == text.size()) begin = i;
      end = i + length;
    }
    i += length;
  }
  // Empty text, or text that is all white space, yields an empty view at the start.
  if (begin == text.size()) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

}  // namespace corvane::text
