#!/usr/bin/env python3
"""Start-up benchmark: the time from process start to the demo page's load event, and the memory
(PSS, summed over the process and every process it started) once the page has loaded, for
vorlan-desktop and for `chromium --app=<same page>`, each under the same private Xvfb, each from a
fresh profile. The page itself reports its load: a small script added to the start page sends
Date.now() from its load event to the server, so both are timed by the same clock and the same
event. Runs each program a few times and reports medians. Not a pass/fail test.
"""
import argparse
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time
import urllib.parse

REPORT = b'<script>addEventListener("load", () => setTimeout(() => fetch("/__bench_loaded?t=" + Date.now()), 0));</script>'


class Site:
    def __init__(self, folder):
        self.folder = folder
        self.loaded = threading.Event()
        self.loaded_at = None
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                pass

            def do_GET(self):
                parts = urllib.parse.urlsplit(self.path)
                if parts.path == "/__bench_loaded":
                    site.loaded_at = int(urllib.parse.parse_qs(parts.query)["t"][0]) / 1000.0
                    site.loaded.set()
                    self.send_response(204)
                    self.end_headers()
                    return
                if parts.path == "/":
                    with open(os.path.join(folder, "index.html"), "rb") as f:
                        body = f.read().replace(b"</body>", REPORT + b"</body>")
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.send_header("Cache-Control", "no-store")
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def url(self):
        return f"http://localhost:{self.port}/"


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2 :].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    result, todo = [], [pid]
    while todo:
        p = todo.pop()
        result.append(p)
        todo.extend(children.get(p, []))
    return result


def pss_kib(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1600x1000x24"],
        pass_fds=(write,), stderr=subprocess.DEVNULL, start_new_session=True,
    )
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def measure(site, command, env):
    site.loaded.clear()
    started = time.time()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        if not site.loaded.wait(60):
            raise RuntimeError(f"{command[0]}: the page did not load")
        start_ms = (site.loaded_at - started) * 1000.0
        time.sleep(2.0)  # let the processes settle after the load
        pss = pss_kib(process.pid)
        return start_ms, pss
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    chromium = shutil.which("chromium")
    site = Site(args.site)
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="frond-bench-startup-")
    try:
        base = {
            "PATH": os.environ["PATH"], "LANG": "C.UTF-8", "DISPLAY": display,
            "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1",
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={work}/no-bus",
        }
        results = {"vorlan-desktop": [], "chromium": []}
        for run in range(args.runs):
            home = os.path.join(work, f"home-{run}")
            env = dict(base, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
                       XDG_CACHE_HOME=f"{home}/cache", VORLAN_DESKTOP_URL=site.url)
            results["vorlan-desktop"].append(measure(site, [args.program], env))
            if chromium:
                profile = os.path.join(work, f"chromium-{run}")
                command = [chromium, "--no-sandbox", "--disable-gpu", "--no-first-run",
                           "--disable-background-networking", "--disable-component-update",
                           "--disable-sync", "--no-default-browser-check", "--password-store=basic",
                           f"--user-data-dir={profile}", f"--app={site.url}"]
                results["chromium"].append(measure(site, command, dict(base, HOME=home)))

        def summary(name):
            times = [r[0] for r in results[name]]
            pss = [r[1] for r in results[name]]
            return statistics.median(times), statistics.median(pss) / 1024.0

        ours_ms, ours_mb = summary("vorlan-desktop")
        print(f"vorlan-desktop: start to page load {ours_ms:.0f} ms, PSS {ours_mb:.1f} MiB "
              f"(median of {args.runs})")
        if not chromium:
            print("chromium not found: no baseline")
            return
        base_ms, base_mb = summary("chromium")
        print(f"chromium --app: start to page load {base_ms:.0f} ms, PSS {base_mb:.1f} MiB "
              f"(median of {args.runs})")
        print(f"ratio start_vs_chromium: {ours_ms / base_ms:.2f}")
        print(f"ratio pss_vs_chromium: {ours_mb / base_mb:.2f}")
    finally:
        os.killpg(xvfb.pid, signal.SIGKILL)
        xvfb.wait()
        site.server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
