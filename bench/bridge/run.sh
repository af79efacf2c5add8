#!/usr/bin/env bash
# The bridge benchmark in the real program: sequential round trips of plugin:app|version through
# each transport beside the engine's own ceiling for the same trip, and raw-payload throughput
# from 1 KiB to 16 MiB. Never pass/fail; prints figures and ratio lines.
#
# Usage: bench/bridge/run.sh [path/to/vorlan-desktop] [rounds] [largest raw payload in bytes]
#   defaults: build/release/src/vorlan-desktop, 2000 round trips per measurement, 16 MiB.
# Needs Xvfb, and port 3000 on loopback free (the page must come from http://localhost:3000, the
# granted origin). The program runs with FROND_BENCH_CEILING=1 (the shell's diagnostic ceiling
# handlers, off by default) and a private data folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/src/vorlan-desktop}
rounds=${2:-2000}
largest=${3:-16777216}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if (exec 3<>/dev/tcp/127.0.0.1/3000) 2>/dev/null; then
  echo "port 3000 is in use; stop what serves it first" >&2
  exit 1
fi
setsid python3 "$here/server.py" --port 3000 --out "$work/results.jsonl" >"$work/server.log" 2>&1 &
server=$!
pids+=($server)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/3000) 2>/dev/null && break; sleep 0.1; done

setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done

mkdir -p "$work/home"
DISPLAY=":$(cat "$work/display")" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11 \
  HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
  XDG_CONFIG_HOME="$work/home/config" http_proxy= no_proxy='*' \
  VORLAN_DESKTOP_URL="http://localhost:3000/bench.html?n=$rounds&max=$largest" FROND_BENCH_CEILING=1 \
  setsid "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

# The server ends once the page has posted its last phase.
for _ in $(seq ${BENCH_WAIT_STEPS:-1800}); do
  kill -0 "$server" 2>/dev/null || break
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; echo "the program ended early" >&2; exit 1; }
  sleep 0.2
done
kill -0 "$server" 2>/dev/null && { echo "the page did not finish" >&2; cat "$work/program.log" "$work/results.jsonl" >&2; exit 1; }

python3 - "$work/results.jsonl" <<'PY'
import json, sys
reports = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
for r in reports:
    if "error" in r:
        sys.exit("the page failed: " + r["error"])
trips = {t["name"]: t for r in reports for t in r["round_trips"]}
for name in ("custom_protocol", "ceiling_fetch", "fetch_with_bridge_headers", "message", "ceiling_message_evaluate", "ceiling_message_reply"):
    t = trips[name]
    print(f"{name}: {t['per_second']:.0f} round trips/s, p50 {t['p50_ms']:.3f} ms, p99 {t['p99_ms']:.3f} ms ({t['rounds']} sequential)")
raw = [e for r in reports for e in r.get("raw", [])]
for e in raw:
    size = e["size"]
    label = f"{size // 1024} KiB" if size < 1024 * 1024 else f"{size // (1024 * 1024)} MiB"
    print(f"raw {label}: upload {e['upload_mb_per_s']:.1f} MB/s (ceiling {e['ceiling_upload_mb_per_s']:.1f}), "
          f"download {e['download_mb_per_s']:.1f} MB/s (ceiling {e['ceiling_download_mb_per_s']:.1f}) ({e['repeats']} round trips each)")
ratio = lambda a, b: trips[a]["per_second"] / trips[b]["per_second"]
print(f"ratio custom_protocol_vs_ceiling: {ratio('custom_protocol', 'ceiling_fetch'):.2f}")
print(f"ratio message_vs_ceiling: {ratio('message', 'ceiling_message_evaluate'):.2f}")
print(f"ratio message_vs_reply_ceiling: {ratio('message', 'ceiling_message_reply'):.2f}")
if raw:
    largest = raw[-1]
    print(f"ratio raw_16MiB_download_vs_200MBps: {largest['download_mb_per_s'] / 200:.2f}")
    print(f"ratio raw_16MiB_upload_vs_200MBps: {largest['upload_mb_per_s'] / 200:.2f}")
    print(f"ratio raw_16MiB_download_vs_ceiling: {largest['download_mb_per_s'] / largest['ceiling_download_mb_per_s']:.2f}")
    print(f"ratio raw_16MiB_upload_vs_ceiling: {largest['upload_mb_per_s'] / largest['ceiling_upload_mb_per_s']:.2f}")
PY
