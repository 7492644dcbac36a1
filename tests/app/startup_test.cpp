/*
 * Tests build_context_on_thread. The builder must run on a thread named "create-context" with at
 * least CONTEXT_STACK_SIZE bytes of stack. exit_fatally must end the process with status 101 and
 * one line on standard error, both when the thread cannot be created and when the builder throws.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane::app {
namespace {

// What the builder saw of the thread it ran on.
std::string seen_thread_name;
// observe_thread writes these on the builder's thread; the test reads them after the build
// returns.
std::size_t seen_stack_size = 0;

shell::AppContext observe_thread() {
  char name[32] = {};
  // The 32-byte buffer is larger than the 16 bytes Linux allows for a thread name, terminator
  // included.
  pthread_getname_np(pthread_self(), name, sizeof name);
  seen_thread_name = name;
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &seen_stack_size);
  pthread_attr_destroy(&attributes);
  shell::AppContext context;
  context.identity.product_name = "built";
  return context;
}

shell::AppContext fail_to_build() {
  throw std::runtime_error("out of luck");
}

TEST(Startup, ContextIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  const auto context = build_context_on_thread(CONTEXT_STACK_SIZE, observe_thread);
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->identity.product_name, "built");
  EXPECT_EQ(seen_thread_name, "create-context");
  EXPECT_GE(seen_stack_size, CONTEXT_STACK_SIZE);
}

// Each fatal path in a child process: the message on standard error, then status 101.
TEST(StartupDeathTest, ThreadThatCannotBeCreatedEndsWith101) {
  // No system can provide SIZE_MAX / 2 bytes of stack, so thread creation fails before the builder
  // runs.
  EXPECT_EXIT(
      {
        const auto context = build_context_on_thread(SIZE_MAX / 2, observe_thread);
        if (!context) exit_fatally(context.error());
      },
      ::testing::ExitedWithCode(101),
      "^fatal error: unable to create thread with 8MiB stack: .+ \\(os error [0-9]+\\)\n$");
}

TEST(StartupDeathTest, ContextThatFailsToBuildEndsWith101) {
  EXPECT_EXIT(
      {
        const auto context = build_context_on_thread(CONTEXT_STACK_SIZE, fail_to_build);
        if (!context) exit_fatally(context.error());
      },
      ::testing::ExitedWithCode(101),
      "^the generated application context failed during its creation: out of luck\n$");
}

}  // namespace
}  // namespace corvane::app
