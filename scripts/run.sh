#!/usr/bin/env bash
# Builds and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
if [ ! -x build/src/app/corvane-plugins ]; then
  echo "The application window is not built yet; the developer tool is at build/tools/corvane-invoke/corvane-invoke" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: run it under Xvfb, for example: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec build/src/app/corvane-plugins
