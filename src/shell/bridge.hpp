#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_call.hpp"
#include "commands/reply_channel.hpp"
#include "shell/app_context.hpp"

namespace corvane::shell {

// The application's command handler: false when it has no command of that name.
using CommandDispatch = std::function<bool(commands::CommandCall)>;

// What a platform backend offers the shell's built-in operations. Every member is called on the
// window's thread.
class ShellHost {
 public:
  using Done = std::function<void(std::expected<void, std::string>)>;

  virtual ~ShellHost() = default;
  [[nodiscard]] virtual std::string shell_version() const = 0;
  [[nodiscard]] virtual std::string window_title() const = 0;
  [[nodiscard]] virtual Size window_inner_size() const = 0;
  [[nodiscard]] virtual bool window_resizable() const = 0;
  virtual void set_window_size(Size size) = 0;
  virtual void close_window() = 0;
  // Hands the URL to the system's default handler and calls done once that has happened (or
  // failed, with the system's text).
  virtual void open_url(const std::string& url, Done done) = 0;
  // Test builds driven by WebDriver record URLs instead of opening them; null otherwise.
  [[nodiscard]] virtual std::optional<std::vector<std::string>> recorded_urls() const {
    return std::nullopt;
  }
};

// One message of the page's bridge.
struct BridgeCall {
  std::string window_label;
  std::string name;
  std::string arguments_json;  // the page's argument value serialised as JSON text
  commands::ReplyChannel reply;
};

// Routes the page's calls: names starting with "shell:" are the shell's own operations, checked
// against the context's permissions; all others go to the application's command handler.
class Bridge {
 public:
  Bridge(const AppContext& context, CommandDispatch commands, ShellHost& host, bool opener_enabled)
      : context_(context),
        commands_(std::move(commands)),
        host_(host),
        opener_enabled_(opener_enabled) {}

  void deliver(BridgeCall call) const;

 private:
  void run_builtin(const BridgeCall& call) const;

  const AppContext& context_;
  CommandDispatch commands_;
  ShellHost& host_;
  bool opener_enabled_;
};

// The bridge's reply as the page script reads it: {"ok":true,"value":...} or
// {"ok":false,"error":...}.
[[nodiscard]] std::string reply_message(commands::Settlement settlement,
                                        const commands::Json& value);

}  // namespace corvane::shell
