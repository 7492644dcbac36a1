/*
 * Reports the installed plug-in version. When the bundle exists, it tries Contents/Info.plist and
 * then Contents/version.txt, using each only when the whole file reads as valid UTF-8. If neither
 * gives a version, it falls back to the word "installed". Both sources give a version that starts
 * with "v", or with "V" when the text file already begins with one.
 */
#include "install/installed_version.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "text/utf8.hpp"

namespace corvane::install {

namespace {

// The whole file as text, or nothing when it is missing, unreadable or not UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // bad() catches a read error part-way through. Invalid UTF-8 makes the file count as missing, so
  // the next source is tried.
  if (in.bad() || !text::is_valid_utf8(content)) return std::nullopt;
  return content;
}

// Plain substring searches: the probe knows nothing of property-list structure.
std::optional<std::string> version_from_info_plist(const std::string& plist) {
  constexpr std::string_view key = "<key>CFBundleShortVersionString</key>";
  constexpr std::string_view open = "<string>";
  constexpr std::string_view close = "</string>";
  const auto key_at = plist.find(key);
  if (key_at == std::string::npos) return std::nullopt;
  // open_at is the first <string> at or after the key; for example,
  // "<key>CFBundleShortVersionString</key><string>2.1.0</string>" gives "v2.1.0".
  const auto open_at = plist.find(open, key_at);
  if (open_at == std::string::npos) return std::nullopt;
  const auto value_at = open_at + open.size();
  const auto close_at = plist.find(close, value_at);
  if (close_at == std::string::npos) return std::nullopt;
  std::string version = "v";
  version.append(plist, value_at, close_at - value_at);
  return version;
}

std::optional<std::string> version_from_version_file(const std::string& content) {
  const std::string_view trimmed = text::trim_unicode_white_space(content);
  if (trimmed.empty()) return std::nullopt;
  // A leading v or V is kept as written, so "V3.0" stays "V3.0", while "3.0\n" becomes "v3.0".
  if (trimmed.front() == 'v' || trimmed.front() == 'V') return std::string(trimmed);
  std::string version = "v";
  version.append(trimmed);
  return version;
}

}  // namespace

std::expected<std::string, std::string> get_installed_ofx_version(const Locations& locations) {
  const auto bundle = locations.installed_bundle();
  std::error_code error;
  // An error from exists counts the same as a missing bundle.
  if (!std::filesystem::exists(bundle, error) || error) {
    return std::unexpected("Tamsel OFX plugin not installed");
  }
  if (const auto plist = read_utf8_file(bundle / "Contents" / "Info.plist")) {
    if (auto version = version_from_info_plist(*plist)) return *version;
  }
  if (const auto content = read_utf8_file(bundle / "Contents" / "version.txt")) {
    if (auto version = version_from_version_file(*content)) return *version;
  }
  // Reached when the bundle exists but neither file yields a version.
  return "installed";
}

}  // namespace corvane::install
