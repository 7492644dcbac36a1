#pragma once

#include "shell/app_context.hpp"

namespace corvane::app {

// The content policy the page runs under, before the shell adds its digest and nonce sources.
inline constexpr std::string_view CONTENT_POLICY =
    "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src 'self' "
    "'unsafe-inline'; style-src 'self' 'unsafe-inline';";

// Builds the application's one fixed context: identity, window, content policy, embedded page,
// icon, permissions and page scripts.
[[nodiscard]] shell::AppContext generate_context();

}  // namespace corvane::app
