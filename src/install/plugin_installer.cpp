/*
 * Runs one plug-in installation under a process-wide try-lock. It downloads the archive, rebuilds
 * the private working folder, unpacks into it, and checks that a top-level bundle folder exists.
 * It then hands the paths to a PrivilegedStep, which replaces the installed bundle. The working
 * folder is removed after the step runs, whether the step succeeded or not. Earlier failures
 * return before that point, so the folder stays until make_private_folder clears it on the next
 * run.
 */
#include "install/plugin_installer.hpp"

#include <sys/stat.h>

#include <mutex>

#include "install/download.hpp"
#include "install/install_folder.hpp"
#include "install/zip_unpacker.hpp"

namespace corvane::install {

namespace {

// The working folder's name is fixed, so two installations would unpack into the same place and
// one would remove it under the other: only one runs at a time.
std::mutex& installation_lock() {
  // A function-local static, so every call shares one mutex.
  static std::mutex lock;
  return lock;
}

bool is_real_folder(const std::filesystem::path& path) {
  struct stat status {};
  // Uses lstat, so a symbolic link in the bundle's place does not count as a folder.
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string version_from_filename(std::string_view filename) {
  std::size_t start = 0;
  // start may equal size(), so an empty last piece is still tried. For example,
  // "plugin_v1.2_mac.zip" splits into "plugin", "v1.2" and "mac.zip", giving "v1.2".
  while (start <= filename.size()) {
    std::size_t end = filename.find('_', start);
    if (end == std::string_view::npos) end = filename.size();
    const auto piece = filename.substr(start, end - start);
    if (piece.starts_with('v')) return std::string(piece);
    start = end + 1;
  }
  return "unknown";
}

std::expected<std::string, std::string> install_ofx(const std::string& server_url,
                                                    const std::string& filename,
                                                    const net::Credentials& credentials,
                                                    const Locations& locations,
                                                    const PrivilegedStep& privileged_step) {
  // try_to_lock makes a concurrent call fail at once instead of waiting.
  const std::unique_lock running(installation_lock(), std::try_to_lock);
  if (!running.owns_lock()) {
    return std::unexpected("Another installation is still running; try again once it has finished");
  }

  const auto archive = download_file(download_url(server_url, filename), credentials);
  if (!archive) return std::unexpected(archive.error());

  const auto folder = install_temp_folder();
  if (auto made = make_private_folder(folder); !made) {
    return std::unexpected("Failed to create temp directory: " + made.error());
  }
  if (auto unpacked = unpack_zip(*archive, folder); !unpacked) {
    return std::unexpected(unpacked.error());
  }

  const BundleReplacement replacement{
      .installed_bundle = locations.installed_bundle(),
      .plugins_dir = locations.plugins_dir,
      .staged_bundle = folder / PLUGIN_BUNDLE_NAME,
  };
  // The step removes the installed bundle before it copies: without a staged bundle it would
  // leave the user with none.
  if (!is_real_folder(replacement.staged_bundle)) {
    return std::unexpected("The archive has no " + std::string(PLUGIN_BUNDLE_NAME) +
                           " folder at its top level; the installed plug-in was left as it is");
  }

  const auto replaced = privileged_step.replace_bundle(replacement);
  remove_private_folder(folder);
  if (!replaced) return std::unexpected(replaced.error());
  return "Successfully installed Tamsel " + version_from_filename(filename);
}

}  // namespace corvane::install
