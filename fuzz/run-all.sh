#!/usr/bin/env bash
# Builds the fuzz targets into build/fuzz (or uses the build folder named by TOVALEN_FUZZ_BUILD,
# configured with -DTOVALEN_FUZZ=ON, as scripts/test.sh does) and runs each for the given number
# of seconds (default 20), several at once (one per core). Exits non-zero when any target finds a crash,
# a leak or a time-out; the input that did it is left as fuzz/findings/<target>-<kind>-<hash>.
# Usage: fuzz/run-all.sh [seconds] [target...]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${TOVALEN_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${1:-20}"
shift $(( $# > 0 ? 1 : 0 ))

if [[ -z "${TOVALEN_FUZZ_BUILD:-}" ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DTOVALEN_FUZZ=ON -DTOVALEN_TESTS=OFF -DTOVALEN_SANITIZE=OFF >/dev/null || exit 2
fi
ninja -C "$build" tovalen_fuzz_all >/dev/null || { echo "build failed" >&2; exit 2; }

if (( $# > 0 )); then
  targets=("$@")
else
  targets=()
  for src in "$here"/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

mkdir -p "$here/findings"
logs="$build/fuzz/logs"
mkdir -p "$logs"

# Runs one target and writes its one-line verdict to $logs/<target>.verdict.
run_one() {
  local target="$1"
  # The fuzzer writes new inputs into the first folder: keep them in the build tree so the
  # committed seeds stay small.
  local work="$build/fuzz/corpus/$target"
  local log="$logs/$target.log"
  mkdir -p "$work"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/$target" "$work" "$here/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$here/findings/$target-" -print_final_stats=1 >"$log" 2>&1
  local rc=$?
  local runs cov what
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
  cov="$(grep -oE 'cov: [0-9]+' "$log" | tail -1)"
  if (( rc == 0 )); then
    printf '%-26s ok      runs=%s %s\n' "$target" "${runs:-?}" "$cov" >"$logs/$target.verdict"
  else
    what="$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer|UndefinedBehaviorSanitizer)[^(]*|runtime error: .*|fuzz invariant broken.*' "$log")"
    printf '%-26s FAILED  rc=%s %s (log: %s)\n' "$target" "$rc" "${what:-see log}" "$log" >"$logs/$target.verdict"
  fi
  return "$rc"
}

jobs="${TOVALEN_FUZZ_JOBS:-$(nproc)}"
running=0
for target in "${targets[@]}"; do
  rm -f "$logs/$target.verdict"
  run_one "$target" &
  running=$((running + 1))
  if (( running >= jobs )); then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for target in "${targets[@]}"; do
  if [[ -f "$logs/$target.verdict" ]]; then
    cat "$logs/$target.verdict"
    grep -q ' ok ' "$logs/$target.verdict" || failed=1
  else
    printf '%-26s FAILED  no verdict (log: %s)\n' "$target" "$logs/$target.log"
    failed=1
  fi
done
exit "$failed"
