#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::install {

// What the privileged step does: remove the installed bundle, make sure the plug-in folder
// exists, and copy the staged bundle to the installed bundle's path.
struct BundleReplacement {
  std::filesystem::path installed_bundle;
  std::filesystem::path plugins_dir;
  std::filesystem::path staged_bundle;
};

// Runs the replacement with administrator rights. The error is the text the command answers
// with ("Installation cancelled by user", "Failed to install with admin privileges: ...", ...).
class PrivilegedStep {
 public:
  virtual ~PrivilegedStep() = default;
  [[nodiscard]] virtual std::expected<void, std::string> replace_bundle(
      const BundleReplacement& replacement) const = 0;
};

// The layer this platform uses: osascript on macOS, pkexec (or nothing when already root) on Linux.
[[nodiscard]] std::shared_ptr<const PrivilegedStep> default_privileged_step();

// The shell command of the step: rm -rf the installed bundle, mkdir -p the plug-in folder,
// cp -R the staged bundle to the installed bundle's path, each only after the one before
// succeeded. Each path is single-quoted for the shell.
[[nodiscard]] std::string replacement_shell_command(const BundleReplacement& replacement);

// The AppleScript line osascript runs: the shell command as an AppleScript string in
// "do shell script ... with administrator privileges".
[[nodiscard]] std::string replacement_applescript(const BundleReplacement& replacement);

// Runs the AppleScript line with `program` (osascript, or a stand-in in tests).
[[nodiscard]] std::shared_ptr<const PrivilegedStep> osascript_step(
    std::string program = "osascript");

// Runs the shell command through pkexec, or directly when the process is already root.
[[nodiscard]] std::shared_ptr<const PrivilegedStep> linux_privileged_step();

// Runs `launcher /bin/sh -c COMMAND`: pkexec, or a stand-in for it. pkexec's exit status 126
// (the user dismissed its dialog) means the installation was cancelled.
[[nodiscard]] std::shared_ptr<const PrivilegedStep> launcher_step(std::string launcher);

// Runs the shell command with /bin/sh and the process's own rights.
[[nodiscard]] std::shared_ptr<const PrivilegedStep> direct_step();

// For the developer tool: "osascript", "osascript=PROGRAM", "linux" or "direct".
[[nodiscard]] std::expected<std::shared_ptr<const PrivilegedStep>, std::string>
privileged_step_from_option(std::string_view option);

}  // namespace corvane::install
