// A desktop command's own failure: the Chinese text with which the page's call is rejected.
#pragma once

#include <string>
#include <variant>

namespace tovalen::desktop {

struct Rejection {
  std::string message;
};

// A command's value or its rejection.
template <class T>
using Outcome = std::variant<T, Rejection>;

}  // namespace tovalen::desktop
