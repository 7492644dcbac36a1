// Installation commands not built yet: each answers with an error, never a made-up success.
#include "install/dctl_installer.hpp"
#include "install/plugin_installer.hpp"
#include "install/privileged_step.hpp"

namespace corvane::install {

namespace {
// Keeps default_privileged_step usable in this build: every replace_bundle call fails with a fixed
// message.
class UnavailableStep final : public PrivilegedStep {
 public:
  std::expected<void, std::string> replace_bundle(const BundleReplacement&) const override {
    return std::unexpected("the privileged step is not available in this build");
  }
};
}  // namespace

std::shared_ptr<const PrivilegedStep> default_privileged_step() {
  return std::make_shared<UnavailableStep>();
}

// Every option, known or not, is refused with the same message.
std::expected<std::shared_ptr<const PrivilegedStep>, std::string> privileged_step_from_option(
    std::string_view) {
  return std::unexpected("the privileged step is not available in this build");
}

std::expected<std::string, std::string> install_ofx(const std::string&, const std::string&,
                                                    const net::Credentials&, const Locations&,
                                                    const PrivilegedStep&) {
  return std::unexpected("install_ofx is not available in this build");
}

// The arguments are ignored: nothing is downloaded or written, and the call always fails.
std::expected<std::string, std::string> install_dctl(const std::string&, const std::string&,
                                                     const net::Credentials&, const Locations&) {
  return std::unexpected("install_dctl is not available in this build");
}

}  // namespace corvane::install
