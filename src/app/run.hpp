#pragma once

namespace corvane::app {

struct RunOptions {
  // Test builds only: lets WebKitWebDriver drive the window (the --automation flag).
  bool automation = false;
};

// Builds the application and runs it until the window closes or Quit is chosen, then ends the
// process with status 0. A failed start-up ends it with status 101.
[[noreturn]] void run(const RunOptions& options);

}  // namespace corvane::app
