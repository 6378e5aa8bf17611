#!/usr/bin/env bash
# Builds everything once, with clang, AddressSanitizer, UndefinedBehaviorSanitizer, the
# standard library's bounds checks and libFuzzer's coverage instrumentation; runs every test,
# then runs each libFuzzer target of the same build for about 20 seconds (any crash, leak or
# hang fails the run). One build serves both, so the core is compiled once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"

"$root/scripts/install-deps.sh" --test
# A build folder configured by another compiler (an earlier layout) is made anew.
if [[ -f "$build/CMakeCache.txt" ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTOVALEN_SANITIZE=ON -DTOVALEN_FUZZ=ON
fi
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$(nproc)"
TOVALEN_FUZZ_BUILD="$build" "$root/fuzz/run-all.sh" 20
