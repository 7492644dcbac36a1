#!/usr/bin/env bash
# Memory of the running application: starts it under Xvfb against the sample download server,
# waits until the page has asked for the catalogue and the update manifest, lets it settle, and
# sums the proportional set size (PSS) of the application and every process it started (the
# WebKit web and network processes, the sandbox). Repeated a few times; prints the spread.
#
# Usage: bench/common/memory.sh [RUNS]   (default 5)
# The application is $CORVANE_BENCH_APP, or build-bench/app/src/app/corvane-plugins, built here
# when missing (compiled against the sample server on 127.0.0.1:8765).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
runs=${1:-5}
source bench/common/lib.sh
source scripts/lib/page-loaded.sh

if [ -z "${DISPLAY:-}" ]; then
  # -noreset: the server would otherwise reset whenever the application, its only client, ends,
  # and the next run could not connect while it does.
  exec xvfb-run -a -s "-screen 0 1280x1100x24 -noreset" "$0" "$@"
fi

bench_build=$repo/build-bench/app
app=${CORVANE_BENCH_APP:-$bench_build/src/app/corvane-plugins}
if [ ! -x "$app" ]; then
  echo "memory: building the application in build-bench/app/ ..." >&2
  build_log=$(mktemp)
  if ! { cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF \
      -DCORVANE_SERVER_BASE_URL=http://127.0.0.1:8765/ \
      -DCORVANE_LOCATION_ROOT="$bench_build/system-root" &&
    cmake --build "$bench_build" --target corvane-plugins; } >"$build_log" 2>&1; then
    echo "memory: the build failed:" >&2
    tail -n 30 "$build_log" >&2
    rm -f "$build_log"
    exit 1
  fi
  rm -f "$build_log"
fi

work=$(mktemp -d)
server_pid=""
app_pid=""
holder_pid=""
cleanup() {
  if [ -n "$holder_pid" ]; then kill "$holder_pid" 2>/dev/null || true; fi
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The page's server URL is compiled in: the server must be on 8765.
python3 tools/sample-server/serve.py --port 8765 --root "$work/content" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do grep -q '^Serving ' "$work/server.out" && break; sleep 0.1; done
if ! grep -q '^Serving ' "$work/server.out"; then
  echo "memory: the sample server did not start (is port 8765 in use?)" >&2
  cat "$work/server.log" >&2
  exit 1
fi

# A client that stays connected, so the X server does not reset between runs on any display.
xprop -root -spy >/dev/null 2>&1 &
holder_pid=$!

samples=()
processes=0
for run in $(seq 1 "$runs"); do
  : >"$work/server.log"
  "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  if ! page_loaded "$work/server.log" "$app_pid"; then
    echo "memory: run $run: the page did not load" >&2
    cat "$work/app.log" >&2
    exit 1
  fi
  # The answers arrive, the list and the notice are drawn, then memory is flat.
  sleep 2
  kib=$(bench_tree_pss_kib "$app_pid")
  processes=$(bench_process_tree "$app_pid" | wc -l)
  samples+=("$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')")
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
done

echo "memory of the running application (PSS over $processes processes, MiB): $(bench_spread "${samples[@]}")"
echo "  $(bench_load)"
