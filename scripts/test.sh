#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs the whole suite, then runs the native
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Test builds keep the system folders out of reach: the plug-in and DCTL folders live under a
# folder of the build, and the privileged step runs a stand-in instead of pkexec.
test_settings=(
  -DCORVANE_BUILD_TESTS=ON
  -DCORVANE_BUILD_APP=ON
  -DCORVANE_LOCATION_ROOT="$PWD/build/system-root"
  -DCORVANE_TEST_PRIVILEGE_PROGRAM="$PWD/tests/e2e/privilege-stand-in.sh"
)
scripts/build.sh build "${test_settings[@]}"
scripts/build.sh build-asan -DCORVANE_SANITIZE=ON "${test_settings[@]}"

run_with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1100x24" "$@"
  fi
}

echo "== Test suite =="
run_with_display ctest --test-dir build --output-on-failure --no-tests=error -j2 --timeout 600

echo "== Native tests under AddressSanitizer + UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j2 -L native --timeout 600
