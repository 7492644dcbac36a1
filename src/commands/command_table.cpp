#include "commands/command_table.hpp"

#include <optional>
#include <span>
#include <vector>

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

using ArgumentValues = std::vector<std::optional<std::string>>;

// Reads the arguments the table names, in table order; the first one that fails ends the call.
std::expected<ArgumentValues, std::string> read_arguments(const CommandSpec& command,
                                                          const CallArguments& arguments) {
  const ArgumentReader reader(command.name, arguments);
  ArgumentValues values;
  for (const auto& argument : std::span(command.arguments).first(command.argument_count)) {
    if (argument.kind == ArgumentKind::text) {
      auto value = reader.text(argument.key);
      if (!value) return std::unexpected(value.error());
      values.emplace_back(std::move(*value));
    } else {
      auto value = reader.optional_text(argument.key);
      if (!value) return std::unexpected(value.error());
      values.push_back(std::move(*value));
    }
  }
  return values;
}

// Runs an asynchronous command on values read by read_arguments: the positions are those of the
// command's row in the table below.
void run_async_command(std::string_view name, const ArgumentValues& values,
                       const CommandEnvironment& environment, const ReplyChannel& reply) {
  const auto text = [&](std::size_t at) -> const std::string& { return *values[at]; };
  const auto credentials = [&](std::size_t at) {
    return net::Credentials{values[at], values[at + 1]};
  };
  if (name == "fetch_url_text") {
    answer(reply, net::fetch_url_text(text(0)));
  } else if (name == "fetch_ofx_versions") {
    answer(reply, net::fetch_ofx_versions(text(0), text(1), credentials(2)));
  } else if (name == "fetch_versions") {
    answer(reply, net::fetch_versions(text(0), credentials(1)));
  } else if (name == "install_ofx") {
    answer(reply, install::install_ofx(text(0), text(1), credentials(2), environment.locations,
                                       *environment.privileged_step));
  } else if (name == "install_dctl") {
    answer(reply, install::install_dctl(text(0), text(1), credentials(2), environment.locations));
  }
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

  tasks_.post([call = std::move(call), entry, environment = environment_]() {
    const ReplyChannel reply = call.reply;
    try {
      const auto values = read_arguments(*entry, call.arguments);
      if (!values) {
        reply.reject(Json(values.error()));
        return;
      }
      run_async_command(entry->name, *values, environment, reply);
    } catch (const std::exception& error) {
      // Commands return errors as values; this only guards the reply against a library throw.
      reply.reject(Json("internal error in " + call.name + ": " + error.what()));
    }
  });
  return true;
}

}  // namespace corvane::commands
