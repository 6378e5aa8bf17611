/*
 * Checks that run_on_thread_with_stack runs the work on a thread other than the caller's, with at
 * least the requested stack, and that a stack the system refuses comes back as error text without
 * the work running.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

namespace tovalen::platform {
namespace {

std::size_t current_stack_size() {
  pthread_attr_t attributes;
  std::size_t size = 0;
  // pthread_getattr_np reports the running thread's own stack; the size stays 0 when it fails.
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
}

TEST(StackThread, RunsTheWorkOnAnotherThreadWithTheRequestedStackAndWaitsForIt) {
  constexpr std::size_t kEightMiB = 8u << 20;
  pthread_t worker{};
  std::size_t stack = 0;
  const auto error = run_on_thread_with_stack(kEightMiB, [&] {
    worker = pthread_self();
    stack = current_stack_size();
  });
  ASSERT_FALSE(error.has_value()) << *error;
  EXPECT_FALSE(pthread_equal(worker, pthread_self()));
  // At least, not equal: the system may round the stack size up.
  EXPECT_GE(stack, kEightMiB);
}

TEST(StackThread, AStackTheSystemRefusesIsReportedAndTheWorkDoesNotRun) {
  bool ran = false;
  const auto error = run_on_thread_with_stack(1, [&] { ran = true; });  // below PTHREAD_STACK_MIN
  ASSERT_TRUE(error.has_value());
  // The error is the system's error text, never empty.
  EXPECT_FALSE(error->empty());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tovalen::platform
