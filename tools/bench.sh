#!/usr/bin/env bash
# Builds the release preset and runs every benchmark; prints each benchmark's "ratio ..." lines at
# the end. Benchmarks compare against a baseline measured in the same run; nothing here passes or
# fails on speed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for exe in build/release/bench-bin/*; do
  [ -x "$exe" ] || continue
  echo "== $exe"
  "$exe" 2>&1 | tee -a "$log"
done
for script in bench/*/run.sh; do
  [ -f "$script" ] || continue
  echo "== $script"
  bash "$script" build/release 2>&1 | tee -a "$log"
done
echo
echo "Ratios:"
grep -E '^ratio ' "$log" || echo "(no ratio lines)"
