// corvane-invoke: runs one command through the same handler the window uses and prints the
// answer as one line of JSON. A developer tool; the application itself reads no options.
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "commands/command_table.hpp"

namespace {

// Printed to stdout for --help and to stderr after every usage fault.
constexpr std::string_view USAGE =
    "usage: corvane-invoke [--plugins-dir DIR] [--dctl-dir DIR] "
    "[--privileged osascript[=PROGRAM]|linux|direct] COMMAND [ARGS-JSON]\n";

// Status 2 keeps usage faults apart from command failures, which exit with 1.
int usage_fault(std::string_view message) {
  std::cerr << "corvane-invoke: " << message << '\n' << USAGE;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane;
  commands::CommandEnvironment environment;
  std::string command;
  std::string arguments = "{}";
  int positional = 0;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the option's value by advancing `i`, so the loop does not read it again; gives nullptr
    // when the option is last.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // Options are recognised only before the command; after it, the next argument is taken as the
    // JSON arguments even if it starts with "--", and a third one is too many.
    if (positional == 0 && arg == "--help") {
      std::cout << USAGE;
      return 0;
    } else if (positional == 0 && arg == "--plugins-dir") {
      const char* dir = value();
      if (!dir) return usage_fault("--plugins-dir needs a folder");
      environment.locations.plugins_dir = dir;
    } else if (positional == 0 && arg == "--dctl-dir") {
      const char* dir = value();
      if (!dir) return usage_fault("--dctl-dir needs a folder");
      environment.locations.dctl_dir = dir;
    } else if (positional == 0 && arg == "--privileged") {
      const char* layer = value();
      if (!layer) return usage_fault("--privileged needs a layer");
      // The layer text is parsed here, and its error message becomes the usage fault message.
      auto step = install::privileged_step_from_option(layer);
      if (!step) return usage_fault(step.error());
      environment.privileged_step = std::move(*step);
    } else if (positional == 0 && arg.starts_with("--")) {
      return usage_fault(std::string("unknown option ") + std::string(arg));
    } else if (positional == 0) {
      command = arg;
      ++positional;
    } else if (positional == 1) {
      arguments = arg;
      ++positional;
    } else {
      return usage_fault("too many arguments");
    }
  }
  if (command.empty()) return usage_fault("no command given");

  // The reply may be settled from a pool thread; the future makes main wait for it.
  std::promise<std::pair<commands::Settlement, commands::Json>> answered;
  auto answer = answered.get_future();
  commands::ReplyChannel reply(
      [&answered](commands::Settlement settlement, const commands::Json& value) {
        answered.set_value({settlement, value});
      });

  // One worker thread is enough for a single command.
  commands::WorkerPool pool(1);
  const commands::CommandHandler handler(std::move(environment), pool);
  const commands::CommandCall call{command, commands::parse_call_arguments(arguments), reply};
  // An unknown command is rejected here so the future is always fulfilled and get() below cannot
  // wait forever.
  if (!handler.handle(call)) reply.reject(commands::command_not_found_text(command));

  const auto [settlement, value] = answer.get();
  commands::Json line = commands::Json::object();
  const bool ok = settlement == commands::Settlement::resolved;
  // The value goes under "ok" on success or "error" on failure, e.g. {"ok":"v1.4.2"}.
  line[ok ? "ok" : "error"] = value;
  // Compact output on one line; invalid UTF-8 in strings is replaced rather than throwing, and
  // endl flushes before exit.
  std::cout << line.dump(-1, ' ', false, commands::Json::error_handler_t::replace) << std::endl;
  return ok ? 0 : 1;
}
