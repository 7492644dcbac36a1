#pragma once

#include <array>
#include <string>
#include <string_view>

#include "commands/command_call.hpp"
#include "commands/command_environment.hpp"
#include "commands/worker_pool.hpp"

namespace corvane::commands {

enum class ArgumentKind { text, optional_text };
enum class Runs { synchronously, asynchronously };

struct ArgumentSpec {
  std::string_view key;
  ArgumentKind kind;
};

struct CommandSpec {
  std::string_view name;
  std::array<ArgumentSpec, 4> arguments;
  std::size_t argument_count;
  Runs runs;
};

// The six commands the page may call, with their argument keys in the order they are read.
extern const std::array<CommandSpec, 6> COMMAND_TABLE;

// The command handler: every call of the page comes through here, on the window's thread.
class CommandHandler {
 public:
  CommandHandler(CommandEnvironment environment, TaskRunner& tasks)
      : environment_(std::move(environment)), tasks_(tasks) {}

  // False when no command has this name (exact, case-sensitive); the caller then rejects the call
  // with command_not_found_text(). Otherwise the call is answered through its reply channel:
  // the synchronous command before this returns, every other one later, from a worker thread.
  bool handle(CommandCall call) const;

 private:
  CommandEnvironment environment_;
  TaskRunner& tasks_;
};

// The shell's text for a call to a command that does not exist.
[[nodiscard]] std::string command_not_found_text(std::string_view name);

}  // namespace corvane::commands
