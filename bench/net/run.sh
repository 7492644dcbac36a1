#!/usr/bin/env bash
# Network benchmarks: builds a Release bench program in build-bench/net and prints the ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-bench/net"
cmake -S "$root/bench/net" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" net_bench >/dev/null
"$build/net_bench"
