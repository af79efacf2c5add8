#!/usr/bin/env python3
"""Serves the bridge benchmark's page on 127.0.0.1:<port> and collects the figures it posts.

/bench.html       the page as it is (custom-protocol transport)
/message.html     the same page with a content security policy that keeps fetch away from ipc:
/bench.js         the page's script
POST /results     one phase's figures (JSON), appended as one line to --out; the server ends after
                  the message phase or an error report.
"""
import argparse
import http.server
import json
import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=3000)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    done = {"flag": False}

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def send(self, status, body, content_type, extra=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            # Cross-origin isolation: the page's clock then has a finer grain than 1 ms.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            for key, value in (extra or {}).items():
                self.send_header(key, value)
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            path = self.path.split("?")[0]
            if path in ("/", "/bench.html"):
                self.send(200, (HERE / "bench.html").read_bytes(), "text/html; charset=utf-8")
            elif path == "/message.html":
                self.send(200, (HERE / "bench.html").read_bytes(), "text/html; charset=utf-8",
                          {"Content-Security-Policy": "connect-src 'self'"})
            elif path == "/bench.js":
                self.send(200, (HERE / "bench.js").read_bytes(), "text/javascript")
            else:
                self.send(404, b"not found", "text/plain")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            with open(args.out, "a", encoding="utf-8") as out:
                out.write(body.decode("utf-8") + "\n")
            self.send(200, b"{}", "application/json")
            report = json.loads(body)
            if report.get("phase") == "message" or "error" in report:
                done["flag"] = True

    # One request at a time, so that the flag is set when handle_request() returns.
    server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
    while not done["flag"]:
        server.handle_request()


if __name__ == "__main__":
    main()
