// Result<T>: a value or a CoreError, returned instead of thrown.
#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "lib/core_error.h"

namespace tovalen {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(CoreError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  CoreError& error() & { assert(!ok()); return std::get<1>(state_); }
  const CoreError& error() const& { assert(!ok()); return std::get<1>(state_); }
  CoreError&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, CoreError> state_;
};

struct Done {};  // the value of a Result that carries nothing on success
using Status = Result<Done>;
inline Status ok_status() { return Done{}; }

}  // namespace tovalen

// Returns the error of a failed Result from the enclosing function.
#define TOVALEN_TRY(expr)                              \
  do {                                                 \
    auto&& tovalen_try_result_ = (expr);               \
    if (!tovalen_try_result_.ok())                     \
      return std::move(tovalen_try_result_).error();   \
  } while (0)
