#pragma once

#include <string>
#include <variant>

#include "commands/reply_channel.hpp"

namespace corvane::commands {

// Arguments that did not arrive as JSON at all (the bridge could not parse them).
struct RawArguments {
  std::string bytes;
};

using CallArguments = std::variant<Json, RawArguments>;

// One call of the page: the command's name, its arguments and the reply.
struct CommandCall {
  std::string name;
  CallArguments arguments;
  ReplyChannel reply;
};

// Reads the payload the way the bridge and the developer tool receive it: JSON text becomes a
// JSON value, anything else stays raw bytes.
[[nodiscard]] CallArguments parse_call_arguments(const std::string& text);

}  // namespace corvane::commands
