/*
 * Builds the application context on its own pthread with a chosen stack size, and turns any
 * failure into the fatal start-up message. The job record lives on the caller's stack and is read
 * only after the join, so the two threads need no lock.
 */
#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

namespace corvane::app {

namespace {

struct ContextJob {
  ContextBuilder build;
  std::optional<shell::AppContext> context;
  std::string failure;
};

// Catches every exception so none escapes the thread function; a failure leaves context empty and
// fills in failure.
void* build_context(void* data) {
  auto& job = *static_cast<ContextJob*>(data);
  pthread_setname_np(pthread_self(), "create-context");
  try {
    job.context = job.build();
  } catch (const std::exception& error) {
    job.failure = error.what();
  } catch (...) {
    job.failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

std::expected<shell::AppContext, std::string> build_context_on_thread(std::size_t stack_size,
                                                                      ContextBuilder build) {
  ContextJob job{build, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return std::unexpected("fatal error: unable to create thread with 8MiB stack: " +
                           std::string(std::strerror(error)) + " (os error " +
                           std::to_string(error) + ")");
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    return std::unexpected("the generated application context failed during its creation: " +
                           job.failure);
  }
  return std::move(*job.context);
}

void exit_fatally(std::string_view message) {
  // A string_view need not end in a null character, so its length is passed to %.*s.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(nullptr);
  // _Exit skips destructors and atexit handlers, which is why all streams are flushed first.
  std::_Exit(FATAL_EXIT_STATUS);
}

}  // namespace corvane::app
