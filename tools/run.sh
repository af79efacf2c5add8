#!/usr/bin/env bash
# Runs the program on the bundled demo site: installs what is missing, builds the release preset,
# serves web/demo on http://localhost:3000/ and opens the window there. Without a display it starts
# Xvfb, waits for the page to load, saves a screenshot and says where. Everything it starts is
# stopped when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/setup.sh
cmake --preset release
cmake --build --preset release

program=$root/build/release/src/vorlan-desktop
work=$(mktemp -d)
groups=()
cleanup() {
  for pid in "${groups[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Each background job leads its own session (setsid), so that stopping it stops all it started.
setsid python3 web/demo/server.py --port 3000 --bind 127.0.0.1 >"$work/server.log" 2>&1 &
groups+=($!)
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/3000) 2>/dev/null && break
  sleep 0.1
done

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>"$work/xvfb.log" &
  groups+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
  echo "no display: started Xvfb on $DISPLAY"
fi

echo "demo site on http://localhost:3000/; starting $program"
export VORLAN_DESKTOP_URL=http://localhost:3000/
if [ "$headless" = 0 ]; then
  "$program"
  exit $?
fi

# Headless: wait for the first finished load (the program's start-up diagnostic), then take a
# picture of the screen.
FROND_REPORT_FIRST_LOAD=1 setsid "$program" 2>"$work/program.log" &
program_pid=$!
groups+=($program_pid)
for _ in $(seq 300); do
  grep -q '^frond-first-load-finished ' "$work/program.log" 2>/dev/null && break
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; echo "the program ended early" >&2; exit 1; }
  sleep 0.1
done
sleep 1 # let the first frame reach the screen
mkdir -p build
shot=$root/build/run-screenshot.png
import -window root "$shot"
echo "page loaded; screenshot saved to $shot"
