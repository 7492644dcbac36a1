#!/usr/bin/env bash
# Builds a demo configuration of the application and runs it against the sample download server.
#
# The demo build (build-demo/) reads its catalogue from the sample server on 127.0.0.1:8765 and
# installs the plug-in under build-demo/system-root instead of the real /Library. The server
# runs while the application runs and is stopped when it ends.
#
# Without a display ($DISPLAY empty) the application runs under Xvfb: once the page has loaded,
# a screenshot is saved to build-demo/screenshot.png and everything is stopped again.
set -euo pipefail
source "$(dirname "$0")/lib/page-loaded.sh"
cd "$(dirname "$0")/.."
repo=$PWD
demo=$repo/build-demo
port=8765
base_url=http://127.0.0.1:$port/
app=$demo/src/app/corvane-plugins
plugins_dir=$demo/system-root/Library/OFX/Plugins
screenshot=$demo/screenshot.png

say() { printf '==> %s\n' "$*"; }

if [ -z "${CORVANE_DEMO_UNDER_XVFB:-}" ]; then
  scripts/install-deps.sh
  say "Building the demo configuration in build-demo/"
  scripts/build.sh build-demo \
    -DCORVANE_BUILD_TESTS=OFF \
    -DCORVANE_SERVER_BASE_URL="$base_url" \
    -DCORVANE_LOCATION_ROOT="$demo/system-root" \
    -DCORVANE_TEST_PRIVILEGE_PROGRAM=
  if [ ! -x "$app" ]; then
    echo "The application was not built (expected $app)." >&2
    exit 1
  fi
  if [ -z "${DISPLAY:-}" ]; then
    say "No display: running under Xvfb to take a screenshot"
    CORVANE_DEMO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1100x24" "$0" "$@"
  fi
fi

server_log=$demo/sample-server.log
server_pid=""
app_pid=""
stop_all() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_all EXIT
trap 'exit 130' INT TERM

if curl -s -o /dev/null --max-time 2 "$base_url"; then
  echo "Port $port on 127.0.0.1 is already in use; the demo build expects the sample server there." >&2
  echo "Stop whatever listens on it and run scripts/run.sh again." >&2
  exit 1
fi

say "Starting the sample download server on $base_url (log: build-demo/sample-server.log)"
python3 tools/sample-server/serve.py --port "$port" --root "$demo/sample-server" >"$server_log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^Serving ' "$server_log" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$server_log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^Serving ' "$server_log" || { echo "The sample server did not start:" >&2; cat "$server_log" >&2; exit 1; }

say "Demo installs go to $plugins_dir (not the real /Library/OFX/Plugins)"
if [ "$(id -u)" -eq 0 ]; then
  say "Running as root: the installation step runs directly, without a password prompt"
else
  say "The installation step asks for your password through pkexec (needs a polkit agent)"
fi

if [ -z "${CORVANE_DEMO_UNDER_XVFB:-}" ]; then
  say "Starting Corvane Plugins; close its window to end the demo"
  "$app" &
  app_pid=$!
  wait "$app_pid" || true
  say "The application has ended; stopping the sample server"
  exit 0
fi

# Under Xvfb: wait until the page has asked for the catalogue and the update manifest and its dark
# background has been painted, give it a moment to draw both answers, then take the screenshot.
"$app" >"$demo/app.log" 2>&1 &
app_pid=$!
if ! page_loaded "$server_log" "$app_pid"; then
  echo "The page did not load (application log: build-demo/app.log)." >&2
  exit 1
fi
window=""
for _ in $(seq 1 60); do
  window=$(xwininfo -root -tree | awk '/"Corvane Plugins"/ { print $1; exit }')
  [ -n "$window" ] && break
  sleep 0.5
done
if [ -n "$window" ]; then
  # The page is dark from top to bottom; before its first paint the window is light.
  for _ in $(seq 1 120); do
    import -window "$window" "$screenshot"
    level=$(convert "$screenshot" -gravity south -crop 200x40+0+20 -colorspace Gray -format '%[fx:mean]' info:)
    awk -v l="$level" 'BEGIN { exit !(l < 0.3) }' && break
    sleep 0.5
  done
else
  window=root
  sleep 5
fi
sleep 2
import -window "$window" "$screenshot"
say "Screenshot of the loaded page: $screenshot"
say "Stopping the application and the sample server"
