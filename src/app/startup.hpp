#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "shell/app_context.hpp"

namespace corvane::app {

// The context is a large record built by straight-line code; its thread gets a big stack.
inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;
inline constexpr int FATAL_EXIT_STATUS = 101;

using ContextBuilder = shell::AppContext (*)();

// Runs build on a new thread named after its job with the given stack size and waits for it.
// The error is the fatal message for start-up.
[[nodiscard]] std::expected<shell::AppContext, std::string> build_context_on_thread(
    std::size_t stack_size, ContextBuilder build);

// Writes the message to standard error and ends the process with status 101.
[[noreturn]] void exit_fatally(std::string_view message);

}  // namespace corvane::app
