#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::install {

// Where an entry of an archive lands below the destination folder.
struct EntryTarget {
  std::vector<std::string> pieces;  // path components below the destination; may be empty
  bool is_directory = false;
};

// The target of an entry named `name` (as decoded from the archive), or nothing when the entry
// must be skipped because a piece of its name is "..". "\" counts as "/", empty pieces are
// dropped, so no name reaches outside the destination.
[[nodiscard]] std::optional<EntryTarget> entry_target(std::string_view name);

// The Unix permission mode an entry carries, from the "made by" system and the external
// attributes: Unix keeps the mode in the upper 16 bits, MS-DOS has a directory and a read-only
// flag. Other systems, and all-zero attributes, carry none.
[[nodiscard]] std::optional<std::uint32_t> entry_unix_mode(std::uint8_t made_by_system,
                                                           std::uint32_t external_attributes);

// Unpacks a ZIP archive held in memory into `destination`, an existing folder, entry by entry in
// central-directory order. Nothing is written outside `destination`: names cannot climb out of
// it, and no symbolic link below it is followed. The error is the installer's text
// ("Failed to read zip file: ...", "Failed to create file {path}: ...", ...).
[[nodiscard]] std::expected<void, std::string> unpack_zip(std::string_view archive,
                                                          const std::filesystem::path& destination);

}  // namespace corvane::install
