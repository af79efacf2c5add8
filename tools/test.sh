#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: the unit and conformance tests
# in the release build, the end-to-end suite against the real program under Xvfb, and the unit and
# conformance tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
status=0
ctest --preset release -j "$jobs" || status=1

if [ "${FROND_SKIP_ASAN:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan -j "$jobs" || status=1
fi
exit $status
