#pragma once

#include <expected>
#include <string>
#include <vector>

namespace corvane::install {

// How a child process ended, with everything it wrote.
struct ProcessOutcome {
  bool exited = false;  // false: ended by a signal
  int exit_code = 0;
  int signal = 0;
  std::string standard_output;
  std::string standard_error;
};

// Runs `program` (looked up in PATH when it holds no "/") with `arguments`, standard input from
// /dev/null and both output streams captured, and waits for it. The error says why it could not
// be started or waited for.
[[nodiscard]] std::expected<ProcessOutcome, std::string> run_process(
    const std::string& program, const std::vector<std::string>& arguments);

}  // namespace corvane::install
