#!/usr/bin/env bash
# Start-up benchmark: the median time from exec to the page's DOMContentLoaded for the
# application vs a minimal WebKitGTK program showing the same page (goal <= 1.15x), and the
# memory of each whole process tree. Builds both in Release in build-bench/shell.
# Usage: bench/shell/run.sh [RUNS]   (default 7; runs under Xvfb when there is no display)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1100x24" "$0" "$@"
fi
build="$root/build-bench/shell"
log="$build.log"
if ! { cmake -S "$root/bench/shell" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DCORVANE_LOCATION_ROOT="$build/system-root" &&
       ninja -C "$build" corvane-plugins minimal-webkit; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

# The peer shows the same page from disk, with the same build settings filled in.
page="$build/page"
rm -rf "$page"
cp -r "$root/ui" "$page"
server_url=$(sed -n 's/^CORVANE_SERVER_BASE_URL:STRING=//p' "$build/CMakeCache.txt")
website_url=$(sed -n 's/^CORVANE_WEBSITE_URL:STRING=//p' "$build/CMakeCache.txt")
sed -i -e "s|@CORVANE_SERVER_BASE_URL@|$server_url|g" -e "s|@CORVANE_WEBSITE_URL@|$website_url|g" \
  "$page/main.js"

echo "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
python3 "$root/bench/shell/startup.py" "$build/corvane/src/app/corvane-plugins" \
  "$build/minimal-webkit" "$page/index.html" "${1:-7}"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
