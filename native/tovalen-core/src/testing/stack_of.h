// Test support: running a piece of work on a thread whose stack has a size of the test's choice,
// to show that code needs no deep stack (a small one) or to give a library that recurses the
// room any build's frames need (a large one).
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tovalen::testing {

// Runs `work` on a thread whose stack holds `bytes`, and waits for it.
inline void on_stack_of(std::size_t bytes, std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  const auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace tovalen::testing
