#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace corvane::install {

// The user's temporary folder: TMPDIR when it is set and not empty, otherwise /tmp.
[[nodiscard]] std::filesystem::path user_temp_dir();

// The installer's fixed working folder, "corvane-ofx-install" in the user's temporary folder.
[[nodiscard]] std::filesystem::path install_temp_folder();

// Removes `folder` with everything in it and makes it anew, empty, writable by this user only
// (0700). Since its name is fixed and the temporary folder is shared, a path that is a symbolic
// link or belongs to another user is never used: such a folder's content would be copied with
// administrator rights. The error is the cause, for "Failed to create temp directory: {error}".
[[nodiscard]] std::expected<void, std::string> make_private_folder(
    const std::filesystem::path& folder);

// Removes `folder` with everything in it, ignoring failures. A symbolic link is removed, not
// followed; a folder of another user is left alone.
void remove_private_folder(const std::filesystem::path& folder);

}  // namespace corvane::install
