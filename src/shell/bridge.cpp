/*
 * Routes each page message. Names with the built-in prefix run here; every other name goes to the
 * application's command handler. An unknown name on either path is rejected with the shared
 * not-found text. A built-in must be listed and offered; it then has its arguments read and passes
 * check_permission before the host is called.
 */
#include "shell/bridge.hpp"

#include <array>

#include "commands/command_table.hpp"
#include "shell/page_scripts.hpp"

namespace corvane::shell {

namespace {

using commands::Json;

// Pairs an operation name with the permission group that check_permission judges it by.
struct Builtin {
  std::string_view name;
  PermissionGroup group;
};

// The shell's own operations. Those of groups the context does not grant are refused before
// they run.
constexpr std::array<Builtin, 11> BUILTINS{{
    {"shell:app.name", PermissionGroup::app_information},
    {"shell:app.version", PermissionGroup::app_information},
    {"shell:app.identifier", PermissionGroup::app_information},
    {"shell:app.shell-version", PermissionGroup::app_information},
    {"shell:window.title", PermissionGroup::windows},
    {"shell:window.inner-size", PermissionGroup::windows},
    {"shell:window.is-resizable", PermissionGroup::windows},
    {"shell:window.set-size", PermissionGroup::window_management},
    {"shell:window.close", PermissionGroup::window_management},
    {OPEN_URL_OPERATION, PermissionGroup::url_opener},
    {"shell:opener.recorded-urls", PermissionGroup::url_opener},
}};

// Fails with a text naming the argument and the call when the arguments are not an object, lack
// the key, or hold a non-string there.
std::expected<std::string, std::string> text_argument(const BridgeCall& call, const Json& args,
                                                      const std::string& key) {
  if (!args.is_object() || !args.contains(key)) {
    return std::unexpected("missing argument `" + key + "` for " + call.name);
  }
  if (!args[key].is_string()) {
    return std::unexpected("argument `" + key + "` for " + call.name + " must be a string");
  }
  return args[key].get<std::string>();
}

std::expected<int, std::string> int_argument(const BridgeCall& call, const Json& args,
                                             const std::string& key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number_integer()) {
    return std::unexpected("argument `" + key + "` for " + call.name + " must be an integer");
  }
  return args[key].get<int>();
}

}  // namespace

std::string reply_message(commands::Settlement settlement, const Json& value) {
  Json message = Json::object();
  message["ok"] = settlement == commands::Settlement::resolved;
  message[settlement == commands::Settlement::resolved ? "value" : "error"] = value;
  // Output is compact. The replace handler keeps dump from failing when a string is not valid
  // UTF-8.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Bridge::deliver(BridgeCall call) const {
  if (call.name.starts_with(BUILTIN_PREFIX)) {
    run_builtin(call);
    return;
  }
  // The reply and name are copied first because the call's own are moved into the CommandCall. An
  // empty handler or a false result then rejects through these copies.
  const commands::ReplyChannel reply = call.reply;
  const std::string name = call.name;
  const bool known = commands_ && commands_({std::move(call.name),
                                             commands::parse_call_arguments(call.arguments_json),
                                             std::move(call.reply)});
  if (!known) reply.reject(Json(commands::command_not_found_text(name)));
}

void Bridge::run_builtin(const BridgeCall& call) const {
  const auto& reply = call.reply;
  const auto* builtin = std::ranges::find(BUILTINS, call.name, &Builtin::name);
  // Opener operations are offered only when the application enabled the opener, and the
  // recorded-URL list only when the host keeps one. Anything not offered gets the same not-found
  // text as an unknown application command.
  const bool offered = builtin != BUILTINS.end() &&
                       (builtin->group != PermissionGroup::url_opener || opener_enabled_) &&
                       (builtin->name != "shell:opener.recorded-urls" || host_.recorded_urls());
  if (!offered) {
    reply.reject(Json(commands::command_not_found_text(call.name)));
    return;
  }

  // Parsing never throws. Malformed text yields a discarded value that is not an object, so
  // operations that need arguments reject it and the others ignore it.
  const Json args = Json::parse(call.arguments_json, nullptr, /*allow_exceptions=*/false);
  std::optional<std::string> url;
  // The URL is part of what check_permission is given, so it is read first. A missing or
  // non-string url is rejected before any permission check.
  if (builtin->name == OPEN_URL_OPERATION) {
    auto given = text_argument(call, args, "url");
    if (!given) return reply.reject(Json(given.error()));
    url = std::move(*given);
  }
  if (auto allowed = check_permission(context_.permissions,
                                      {call.window_label, call.name, builtin->group, url});
      !allowed) {
    return reply.reject(Json(allowed.error()));
  }

  const auto& identity = context_.identity;
  const std::string_view name = builtin->name;
  if (name == "shell:app.name") return reply.resolve(Json(identity.product_name));
  if (name == "shell:app.version") return reply.resolve(Json(identity.version));
  if (name == "shell:app.identifier") return reply.resolve(Json(identity.identifier));
  if (name == "shell:app.shell-version") return reply.resolve(Json(host_.shell_version()));
  if (name == "shell:window.title") return reply.resolve(Json(host_.window_title()));
  if (name == "shell:window.inner-size") {
    const Size size = host_.window_inner_size();
    return reply.resolve(Json{{"width", size.width}, {"height", size.height}});
  }
  if (name == "shell:window.is-resizable") return reply.resolve(Json(host_.window_resizable()));
  if (name == "shell:window.set-size") {
    const auto width = int_argument(call, args, "width");
    if (!width) return reply.reject(Json(width.error()));
    const auto height = int_argument(call, args, "height");
    if (!height) return reply.reject(Json(height.error()));
    host_.set_window_size({*width, *height});
    return reply.resolve(Json());
  }
  if (name == "shell:window.close") {
    // The reply is settled while the window and its view still exist, because closing can end the
    // main loop.
    reply.resolve(Json());
    return host_.close_window();
  }
  if (name == "shell:opener.recorded-urls") return reply.resolve(Json(*host_.recorded_urls()));
  if (name == OPEN_URL_OPERATION) {
    // The reply is captured by value because the host settles it later, after this method has
    // returned.
    host_.open_url(*url, [reply](std::expected<void, std::string> opened) {
      if (opened) {
        reply.resolve(Json());
      } else {
        reply.reject(Json(opened.error()));
      }
    });
  }
}

}  // namespace corvane::shell
