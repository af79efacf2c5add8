#!/usr/bin/env python3
"""The demo site: static pages from this folder plus a few redirects.

Usage: server.py [--port 3000] [--bind 127.0.0.1]

Routes besides the files:
  /redirect/about   302 to /about.html (a redirect that stays on the site)
  /redirect/away    302 to https://example.org/from-demo?x=1#part (a redirect off the site)
  /search?q=...     the form's answer page
"""
import argparse
import html
import http.server
import os
import urllib.parse

ROOT = os.path.dirname(os.path.abspath(__file__))

REDIRECTS = {
    "/redirect/about": "/about.html",
    "/redirect/away": "https://example.org/from-demo?x=1#part",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        if parts.path in REDIRECTS:
            self.send_response(302)
            self.send_header("Location", REDIRECTS[parts.path])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if parts.path == "/search":
            query = urllib.parse.parse_qs(parts.query).get("q", [""])[0]
            body = (
                "<!doctype html><meta charset=utf-8><title>Search</title>"
                "<link rel=stylesheet href=/style.css><main><h1>Search</h1>"
                f"<p>You searched for <strong id=q>{html.escape(query)}</strong>.</p>"
                "<p><a href=/>Back to the start page</a></p></main>"
            ).encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=3000)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    print(f"demo site on http://localhost:{args.port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
