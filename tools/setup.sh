#!/usr/bin/env bash
# Installs every Debian package and npm package the project needs. Idempotent: packages that are
# already present are left alone, so a second run costs only the check.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config clang clang-format clang-tidy clang-19 libclang-rt-19-dev clang-tidy-19
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libicu-dev libgtest-dev libbenchmark-dev
  # tests and the demo run
  xvfb xauth webkit2gtk-driver xdotool libxtst-dev dbus dbus-x11 python3 imagemagick x11-utils
  openbox # a window manager for the cases that maximise the window
  xsettingsd # desktop settings (theme, scale) for the theme-changed and scale-change cases
  # benchmarks
  chromium
  # Windows cross build
  mingw-w64 g++-mingw-w64-x86-64 wine64 icoutils
)

missing=()
# Node.js runs the end-to-end driver; some machines carry a Node.js with its own npm already.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f tests/e2e/package.json ] && [ ! -d tests/e2e/node_modules ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi
