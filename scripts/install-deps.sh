#!/usr/bin/env bash
# Installs every Debian package the project needs (build, run and test) and the npm
# packages the browser tests use. Safe to run again: only missing packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libpng-dev libx11-dev libxtst-dev
  libcurl4-openssl-dev ca-certificates libicu-dev nlohmann-json3-dev
  libzip-dev libzstd-dev libbz2-dev zlib1g-dev libbrotli-dev libpcre2-dev libssl-dev
  libgtest-dev googletest libgmock-dev libcpp-httplib-dev
  xvfb xauth x11-utils imagemagick python3 python3-pil
  zip unzip libarchive-tools zstd curl
  chromium pkexec
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Node.js comes with the machine image; Debian's nodejs/npm are only a fallback.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi

# Test-only npm packages (the page tests use Debian's chromium, never a downloaded browser).
if [ ! -d node_modules/playwright-core ] || [ ! -d node_modules/selenium-webdriver ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
