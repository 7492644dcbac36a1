#pragma once

#include <string>
#include <vector>

#include "commands/reply_channel.hpp"
#include "net/version_item.hpp"

namespace corvane::commands {

// Command results as the page receives them.
[[nodiscard]] Json to_json(const std::string& text);
[[nodiscard]] Json to_json(const std::vector<std::string>& texts);
[[nodiscard]] Json to_json(const std::vector<net::VersionItem>& items);

}  // namespace corvane::commands
