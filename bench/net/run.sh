#!/usr/bin/env bash
# Network benchmarks: builds a Release bench program in build-bench/net and prints the ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-bench/net"
log="$build.log"
if ! { cmake -S "$root/bench/net" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
       ninja -C "$build" net_bench; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
"$build/net_bench"
