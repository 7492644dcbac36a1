#include "install/install_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "install/system_error.hpp"
#include "text/utf8.hpp"

namespace corvane::install {

namespace {

enum class Removal { removed, absent, foreign };

// Archives may hold read-only folders (an MS-DOS read-only attribute, a Unix mode 0555): their
// content can only be removed once they are writable again. Symbolic links are not followed.
void make_folders_writable(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  if ((status.st_mode & 0700) != 0700) (void)::chmod(path.c_str(), status.st_mode | 0700);
  std::error_code ignored;
  for (std::filesystem::directory_iterator it(path, ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    make_folders_writable(it->path());
  }
}

Removal remove_own(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return Removal::absent;
  if (status.st_uid != ::geteuid()) return Removal::foreign;
  make_folders_writable(folder);
  std::error_code ignored;
  // remove_all does not follow symbolic links: a link is removed itself.
  std::filesystem::remove_all(folder, ignored);
  return Removal::removed;
}

}  // namespace

std::filesystem::path user_temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

std::filesystem::path install_temp_folder() {
  return user_temp_dir() / "corvane-ofx-install";
}

std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder) {
  if (remove_own(folder) == Removal::foreign) {
    return std::unexpected(text::utf8_lossy(folder.string()) + " belongs to another user");
  }
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return std::unexpected(error.message());
  // mkdir is atomic: when it succeeds the folder is new and ours, and nobody else can have put
  // anything into it, whatever happened to the name before.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int cause = errno;
    struct stat status {};
    if (cause == EEXIST && ::lstat(folder.c_str(), &status) == 0) {
      if (status.st_uid != ::geteuid()) {
        return std::unexpected(text::utf8_lossy(folder.string()) + " belongs to another user");
      }
      if (S_ISLNK(status.st_mode)) {
        return std::unexpected(text::utf8_lossy(folder.string()) + " is a symbolic link");
      }
    }
    return std::unexpected(errno_text(cause));
  }
  return {};
}

void remove_private_folder(const std::filesystem::path& folder) {
  (void)remove_own(folder);
}

}  // namespace corvane::install
