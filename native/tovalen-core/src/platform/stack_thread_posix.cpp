/*
 * Starts a pthread with the requested stack size, runs the function through run_work and joins the
 * thread before returning.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace tovalen::platform {
namespace {

void* run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::optional<std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return std::string(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // The cast only fits pthread_create's void* parameter; run_work casts back to const, and `work`
  // outlives the thread because of the join.
  if (error == 0) error = pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
  // The attributes are freed on every path; a setstacksize failure skips creation.
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::string(std::strerror(error));
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace tovalen::platform
