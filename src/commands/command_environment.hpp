#pragma once

#include <memory>

#include "install/locations.hpp"
#include "install/privileged_step.hpp"

namespace corvane::commands {

// What the commands need from outside their arguments: the fixed system folders and the
// privileged-step layer. The application uses the defaults; tests and the developer tool
// replace them.
struct CommandEnvironment {
  install::Locations locations = install::default_locations();
  std::shared_ptr<const install::PrivilegedStep> privileged_step =
      install::default_privileged_step();
};

}  // namespace corvane::commands
