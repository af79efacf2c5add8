#!/usr/bin/env bash
# Start-up time and memory of the program beside Chromium's app mode on the same demo page.
# Usage: bench/startup/run.sh [build-dir]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
exec python3 "$root/bench/startup/startup.py" --program "$build/src/vorlan-desktop" --site "$root/web/demo"
