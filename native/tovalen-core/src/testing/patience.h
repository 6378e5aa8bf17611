// Test support: how many times longer than on an idle machine of eight cores a wait may take.
// A test's time limit only ends a run that would otherwise hang, so it grows with a machine that
// has fewer cores or more work than that (CI may run on two cores beside other work): ×8/cores,
// and up to ×3 more while the load is above the cores, at most ×12. TOVALEN_TEST_PATIENCE fixes
// it. The window tests' `waited` reckons the same way.
#pragma once

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace tovalen::testing {

inline double patience() {
  if (const char* given = ::getenv("TOVALEN_TEST_PATIENCE"); given != nullptr && *given != '\0') {
    try {
      return std::max(1.0, std::stod(given));
    } catch (...) {
    }
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
  double load[1] = {0};
  const double busy = ::getloadavg(load, 1) == 1 ? load[0] / cores : 1.0;
  return std::min(12.0, std::max(1.0, 8.0 / cores) * std::min(3.0, std::max(1.0, busy)));
}

// `limit`, the bound of a wait on an idle machine, as long as this machine may need.
inline std::chrono::seconds waited(std::chrono::seconds limit) {
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(static_cast<double>(limit.count()) * patience()));
}

}  // namespace tovalen::testing
