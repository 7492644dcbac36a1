#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_call.hpp"

namespace corvane::commands {

// Takes one named argument out of a call's arguments, with its JSON type checked. The error text
// names the key and the command.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const CallArguments& arguments)
      : command_(command), arguments_(arguments) {}

  [[nodiscard]] std::expected<std::string, std::string> text(std::string_view key) const;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> optional_text(
      std::string_view key) const;

 private:
  // The member named `key`, or nullptr when the arguments object has none.
  [[nodiscard]] std::expected<const Json*, std::string> member(std::string_view key) const;
  [[nodiscard]] std::string failure(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const CallArguments& arguments_;
};

[[nodiscard]] std::string json_type_name(const Json& value);

}  // namespace corvane::commands
