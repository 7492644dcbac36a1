#pragma once

#include <string>
#include <string_view>

namespace corvane::shell {

// Name of the page's global object and of the script message channel behind it.
inline constexpr std::string_view BRIDGE_GLOBAL = "__CORVANE__";
inline constexpr std::string_view BRIDGE_CHANNEL = "corvane";

// Prefix of the shell's own operations; every other name is an application command.
inline constexpr std::string_view BUILTIN_PREFIX = "shell:";
inline constexpr std::string_view OPEN_URL_OPERATION = "shell:opener.open-url";

// Defines window.__CORVANE__.invoke(command, args): a Promise that resolves with the command's
// result or rejects with its bare error value.
[[nodiscard]] std::string bridge_script();

// Adds openUrl(url) to the global object when it exists and, with link interception, hands
// clicks on new-window links (http, https, mailto, tel) to the opener.
[[nodiscard]] std::string opener_script(bool intercept_links);

}  // namespace corvane::shell
