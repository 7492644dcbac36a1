/*
 * Builds the shell command that replaces the installed bundle: rm -rf, mkdir -p and cp -R, joined
 * by &&. It runs that command with raised rights. On Apple builds it goes through osascript's do
 * shell script with administrator privileges. Otherwise it goes through /bin/sh, either via a
 * launcher such as pkexec or directly when already root. Each step turns a zero exit into success,
 * treats a dismissed authentication prompt as cancellation, and otherwise reports the child's
 * standard error. privileged_step_from_option maps a text option to one of these steps.
 */
#include "install/privileged_step.hpp"

#include <unistd.h>

#include <vector>

#include "install/child_process.hpp"
#include "text/utf8.hpp"

#ifndef CORVANE_TEST_PRIVILEGE_PROGRAM
#define CORVANE_TEST_PRIVILEGE_PROGRAM ""
#endif

namespace corvane::install {

namespace {

constexpr std::string_view CANCELLED = "Installation cancelled by user";
constexpr int PKEXEC_DISMISSED = 126;

// A path between single quotes for the shell; a quote inside becomes '\''.
std::string single_quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  // Inside single quotes the shell takes every character literally, so only the quote itself is
  // closed, escaped and reopened; for example, it's becomes 'it'\''s'.
  for (const char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string applescript_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Backslash and double quote are escaped so the shell command stays inside the AppleScript
    // string literal; for example, a"b becomes a\"b.
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Used when the child ran but failed. Its standard error, made lossy where it is not UTF-8, goes
// into the message.
std::expected<void, std::string> failed(const ProcessOutcome& outcome) {
  return std::unexpected("Failed to install with admin privileges: " +
                         text::utf8_lossy(outcome.standard_error));
}

class OsascriptStep final : public PrivilegedStep {
 public:
  explicit OsascriptStep(std::string program) : program_(std::move(program)) {}

  std::expected<void, std::string> replace_bundle(
      const BundleReplacement& replacement) const override {
    // The script is passed as a single -e argument, so no shell sits between this process and
    // osascript.
    const auto outcome = run_process(program_, {"-e", replacement_applescript(replacement)});
    if (!outcome) return std::unexpected("Failed to run osascript: " + outcome.error());
    // Checking exited makes a signalled end count as a failure, even though exit_code is then 0.
    if (outcome->exited && outcome->exit_code == 0) return {};
    const std::string standard_error = text::utf8_lossy(outcome->standard_error);
    // The cancellation text is matched in both capitalisations anywhere in standard error.
    if (standard_error.find("User canceled") != std::string::npos ||
        standard_error.find("user canceled") != std::string::npos) {
      return std::unexpected(std::string(CANCELLED));
    }
    return failed(*outcome);
  }

 private:
  std::string program_;
};

// Runs the shell command with /bin/sh, through `launcher` (pkexec or the build's stand-in) when
// one is given.
class ShellStep final : public PrivilegedStep {
 public:
  explicit ShellStep(std::string launcher) : launcher_(std::move(launcher)) {}

  std::expected<void, std::string> replace_bundle(
      const BundleReplacement& replacement) const override {
    std::vector<std::string> arguments{"-c", replacement_shell_command(replacement)};
    std::string program = "/bin/sh";
    if (!launcher_.empty()) {
      // With a launcher, the command line becomes launcher /bin/sh -c command; for example, pkexec
      // /bin/sh -c "rm -rf ...".
      arguments.insert(arguments.begin(), program);
      program = launcher_;
    }
    const auto outcome = run_process(program, arguments);
    if (!outcome) return std::unexpected("Failed to run " + program + ": " + outcome.error());
    if (outcome->exited && outcome->exit_code == 0) return {};
    // pkexec answers 126 when the user dismisses its authentication dialog.
    if (!launcher_.empty() && outcome->exited && outcome->exit_code == PKEXEC_DISMISSED) {
      return std::unexpected(std::string(CANCELLED));
    }
    return failed(*outcome);
  }

 private:
  std::string launcher_;
};

}  // namespace

std::string replacement_shell_command(const BundleReplacement& replacement) {
  // The && joins mean a failed rm or mkdir stops the command before cp runs.
  return "rm -rf " + single_quoted(replacement.installed_bundle) + " && mkdir -p " +
         single_quoted(replacement.plugins_dir) + " && cp -R " +
         single_quoted(replacement.staged_bundle) + " " +
         single_quoted(replacement.installed_bundle);
}

std::string replacement_applescript(const BundleReplacement& replacement) {
  return "do shell script \"" + applescript_escaped(replacement_shell_command(replacement)) +
         "\" with administrator privileges";
}

std::shared_ptr<const PrivilegedStep> osascript_step(std::string program) {
  return std::make_shared<OsascriptStep>(std::move(program));
}

std::shared_ptr<const PrivilegedStep> linux_privileged_step() {
  // Test builds put a stand-in in pkexec's place, also when running as root.
  const std::string stand_in = CORVANE_TEST_PRIVILEGE_PROGRAM;
  if (!stand_in.empty()) return launcher_step(stand_in);
  // Already root: /bin/sh runs directly, with no launcher to prompt.
  if (::geteuid() == 0) return direct_step();
  return launcher_step("pkexec");
}

std::shared_ptr<const PrivilegedStep> launcher_step(std::string launcher) {
  return std::make_shared<ShellStep>(std::move(launcher));
}

std::shared_ptr<const PrivilegedStep> direct_step() {
  // An empty launcher makes ShellStep run /bin/sh itself.
  return std::make_shared<ShellStep>("");
}

std::shared_ptr<const PrivilegedStep> default_privileged_step() {
#ifdef __APPLE__
  return osascript_step();
#else
  return linux_privileged_step();
#endif
}

std::expected<std::shared_ptr<const PrivilegedStep>, std::string> privileged_step_from_option(
    std::string_view option) {
  constexpr std::string_view osascript_with = "osascript=";
  if (option == "osascript") return osascript_step();
  // "osascript=" with nothing after it is not accepted; it falls through to the unknown-option
  // error.
  if (option.starts_with(osascript_with) && option.size() > osascript_with.size()) {
    return osascript_step(std::string(option.substr(osascript_with.size())));
  }
  if (option == "linux") return linux_privileged_step();
  if (option == "direct") return direct_step();
  return std::unexpected("unknown privileged layer \"" + std::string(option) +
                         "\" (expected osascript, osascript=PROGRAM, linux or direct)");
}

}  // namespace corvane::install
