#include "commands/command_table.hpp"

#include "commands/arguments.hpp"
#include "commands/result_json.hpp"
#include "install/dctl_installer.hpp"
#include "install/installed_version.hpp"
#include "install/plugin_installer.hpp"
#include "net/dctl_listing.hpp"
#include "net/fetch_url_text.hpp"
#include "net/ofx_catalogue.hpp"

namespace corvane::commands {

namespace {

constexpr ArgumentSpec text(std::string_view key) {
  return {key, ArgumentKind::text};
}
constexpr ArgumentSpec optional_text(std::string_view key) {
  return {key, ArgumentKind::optional_text};
}

template <typename Value>
void answer(const ReplyChannel& reply, const std::expected<Value, std::string>& result) {
  if (result) {
    reply.resolve(to_json(*result));
  } else {
    reply.reject(Json(result.error()));  // the bare text, not wrapped in an object
  }
}

// Reads the arguments in table order; the first one that fails ends the call.
std::expected<std::string, std::string> run_async_command(const CommandCall& call,
                                                          const CommandEnvironment& environment,
                                                          const ReplyChannel& reply) {
  const ArgumentReader args(call.name, call.arguments);
  const auto credentials = [&]() -> std::expected<net::Credentials, std::string> {
    auto username = args.optional_text("username");
    if (!username) return std::unexpected(username.error());
    auto password = args.optional_text("password");
    if (!password) return std::unexpected(password.error());
    return net::Credentials{std::move(*username), std::move(*password)};
  };

  if (call.name == "fetch_url_text") {
    auto url = args.text("url");
    if (!url) return std::unexpected(url.error());
    answer(reply, net::fetch_url_text(*url));
  } else if (call.name == "fetch_ofx_versions") {
    auto server_url = args.text("serverUrl");
    if (!server_url) return std::unexpected(server_url.error());
    auto platform = args.text("platform");
    if (!platform) return std::unexpected(platform.error());
    auto creds = credentials();
    if (!creds) return std::unexpected(creds.error());
    answer(reply, net::fetch_ofx_versions(*server_url, *platform, *creds));
  } else if (call.name == "fetch_versions") {
    auto server_url = args.text("serverUrl");
    if (!server_url) return std::unexpected(server_url.error());
    auto creds = credentials();
    if (!creds) return std::unexpected(creds.error());
    answer(reply, net::fetch_versions(*server_url, *creds));
  } else if (call.name == "install_ofx" || call.name == "install_dctl") {
    auto server_url = args.text("serverUrl");
    if (!server_url) return std::unexpected(server_url.error());
    auto filename = args.text("filename");
    if (!filename) return std::unexpected(filename.error());
    auto creds = credentials();
    if (!creds) return std::unexpected(creds.error());
    if (call.name == "install_ofx") {
      answer(reply, install::install_ofx(*server_url, *filename, *creds, environment.locations,
                                         *environment.privileged_step));
    } else {
      answer(reply, install::install_dctl(*server_url, *filename, *creds, environment.locations));
    }
  }
  return {};
}

}  // namespace

const std::array<CommandSpec, 6> COMMAND_TABLE{{
    {"fetch_url_text", {text("url")}, 1, Runs::asynchronously},
    {"fetch_ofx_versions",
     {text("serverUrl"), text("platform"), optional_text("username"), optional_text("password")},
     4,
     Runs::asynchronously},
    {"fetch_versions",
     {text("serverUrl"), optional_text("username"), optional_text("password")},
     3,
     Runs::asynchronously},
    {"install_ofx",
     {text("serverUrl"), text("filename"), optional_text("username"), optional_text("password")},
     4,
     Runs::asynchronously},
    {"get_installed_ofx_version", {}, 0, Runs::synchronously},
    {"install_dctl",
     {text("serverUrl"), text("filename"), optional_text("username"), optional_text("password")},
     4,
     Runs::asynchronously},
}};

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

bool CommandHandler::handle(CommandCall call) const {
  const CommandSpec* entry = nullptr;
  for (const auto& candidate : COMMAND_TABLE) {
    if (candidate.name == call.name) entry = &candidate;
  }
  if (entry == nullptr) return false;

  if (entry->runs == Runs::synchronously) {
    // get_installed_ofx_version: a few small file reads, answered on the calling thread. Its
    // arguments are not looked at.
    try {
      answer(call.reply, install::get_installed_ofx_version(environment_.locations));
    } catch (const std::exception& error) {
      // Only a library throw (out of memory reading a huge file) gets here; the call still settles.
      call.reply.reject(Json("internal error in " + call.name + ": " + error.what()));
    }
    return true;
  }

  tasks_.post([call = std::move(call), environment = environment_]() {
    const ReplyChannel reply = call.reply;
    try {
      if (auto done = run_async_command(call, environment, reply); !done) {
        reply.reject(Json(done.error()));
      }
    } catch (const std::exception& error) {
      // Commands return errors as values; this only guards the reply against a library throw.
      reply.reject(Json("internal error in " + call.name + ": " + error.what()));
    }
  });
  return true;
}

}  // namespace corvane::commands
