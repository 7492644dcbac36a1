#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/app_context.hpp"
#include "app/startup.hpp"
#include "commands/command_table.hpp"
#include "commands/worker_pool.hpp"
#include "shell/application.hpp"

namespace corvane::app {

void run(const RunOptions& options) {
  // The pool lives until the process ends and is never joined: a command still running when the
  // window closes is abandoned rather than waited for.
  auto* workers = new commands::WorkerPool();
  const commands::CommandHandler handler(commands::CommandEnvironment{}, *workers);

  shell::Application application;
  application.add_opener({.intercept_links = true})
      .set_command_handler(
          [handler](commands::CommandCall call) { return handler.handle(std::move(call)); })
      .allow_automation(options.automation);

  auto context = build_context_on_thread(CONTEXT_STACK_SIZE, generate_context);
  if (!context) exit_fatally(context.error());

  if (auto ran = application.run(std::move(*context)); !ran) {
    exit_fatally("fatal error: error while running the application: " + ran.error());
  }
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace corvane::app
