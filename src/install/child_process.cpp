/*
 * Starts a program with posix_spawnp, reading /dev/null as its input and sending its standard
 * output and error into two close-on-exec pipes, then collects both streams and reaps the child.
 * The parent closes its write ends right after spawning, so drain() sees end of file once the
 * child side has closed them. Only then does waitpid run. Its status is split into exited, exit
 * code and signal.
 */
#include "install/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "install/system_error.hpp"

extern char** environ;

namespace corvane::install {

namespace {

// Owns a posix_spawn_file_actions_t, so the actions are destroyed on every return path of
// run_process.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

std::expected<std::array<UniqueFd, 2>, int> make_pipe() {
  int fds[2];
  // O_CLOEXEC keeps these descriptors out of the child, except where the dup2 actions place them
  // on descriptors 1 and 2.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return std::array<UniqueFd, 2>{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Reads both pipes to their end, whichever has data first, so that neither can fill up and
// block the child.
void drain(UniqueFd& out, UniqueFd& err, std::string& out_text, std::string& err_text) {
  std::array<char, 65536> buffer;
  while (out || err) {
    // A pipe already closed is given to poll as -1, which poll ignores. The loop goes on with the
    // other pipe until both are reset.
    std::array<pollfd, 2> fds{
        {{out ? out.get() : -1, POLLIN, 0}, {err ? err.get() : -1, POLLIN, 0}}};
    // A poll failure other than EINTR ends the reading, keeping the text gathered so far.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      UniqueFd& fd = i == 0 ? out : err;
      std::string& text = i == 0 ? out_text : err_text;
      const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
      if (got > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fd.reset();
      }
    }
  }
}

}  // namespace

std::expected<ProcessOutcome, std::string> run_process(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
  auto out = make_pipe();
  if (!out) return std::unexpected(errno_text(out.error()));
  auto err = make_pipe();
  if (!err) return std::unexpected(errno_text(err.error()));

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, (*out)[1].get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&files.actions, (*err)[1].get(), STDERR_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, program.c_str(), &files.actions, nullptr, argv.data(), environ);
  // posix_spawnp reports failure through its return value, not through errno.
  if (spawned != 0) return std::unexpected(errno_text(spawned));
  (*out)[1].reset();
  (*err)[1].reset();

  ProcessOutcome outcome;
  drain((*out)[0], (*err)[0], outcome.standard_output, outcome.standard_error);

  int status = 0;
  // Retries on EINTR. Any other waitpid error is returned as text.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno_text(errno));
  }
  outcome.exited = WIFEXITED(status);
  // exit_code is 0 when the child was signalled, and signal is 0 when it exited. For example, a
  // child killed by SIGKILL gives exited false, exit_code 0 and signal 9.
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : 0;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

}  // namespace corvane::install
