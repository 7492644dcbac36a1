/*
 * Base64-encodes bytes three at a time, with a padded tail for the last one or two bytes, and
 * builds the Basic authorization value by encoding "username:password" from credentials that pass
 * usable().
 */
#include "net/basic_auth.hpp"

#include <cstdint>

namespace corvane::net {

std::string base64_encode(std::string_view bytes) {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += ALPHABET[(group >> 18) & 63];
    out += ALPHABET[(group >> 12) & 63];
    out += ALPHABET[(group >> 6) & 63];
    out += ALPHABET[group & 63];
  }
  // One or two bytes remain; for example "M" (0x4D) gives group 0x4D0000, whose top two six-bit
  // fields are 19 and 16, written as "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t group = (byte(i) << 16) | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += ALPHABET[(group >> 18) & 63];
    out += ALPHABET[(group >> 12) & 63];
    out += rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> basic_authorization(const Credentials& credentials) {
  // Checked before either optional is dereferenced.
  if (!credentials.usable()) return std::nullopt;
  return "Basic " + base64_encode(*credentials.username + ":" + *credentials.password);
}

}  // namespace corvane::net
