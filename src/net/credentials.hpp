#pragma once

#include <optional>
#include <string>

namespace corvane::net {

// The download server's optional user name and password, as the page sends them.
struct Credentials {
  std::optional<std::string> username;
  std::optional<std::string> password;

  // Basic authentication is used only when both are present and non-empty.
  [[nodiscard]] bool usable() const {
    return username && password && !username->empty() && !password->empty();
  }
};

}  // namespace corvane::net
