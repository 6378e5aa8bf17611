#!/usr/bin/env bash
# Builds Tovalen (release, the embedded page included) when needed and runs it:
#   scripts/run.sh                 opens the window
#   scripts/run.sh FILE            opens the window with FILE as the start-up file
#   scripts/run.sh inspect notes.md   a console run
# Build messages go to standard error so that standard output carries only Tovalen's result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALEN_TESTS=OFF >&2
fi
cmake --build "$build" --target tovalen >&2
exec "$build/tovalen" "$@"
