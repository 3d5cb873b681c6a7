#!/usr/bin/env python3
"""Loopback search site for the benchmarks.

Serves a small start page and results page under /search/ on 127.0.0.1 only
and writes one line per request to stdout: the CLOCK_MONOTONIC time in
nanoseconds at which the request line was read, the method and the path.
Both pages report their own load by requesting /search/loaded, so a driver
can tell when a page has finished loading. Nothing is cached.
"""

import argparse
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# The keyword box fills the page, so a click anywhere in the view lands in it.
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
body {{ margin: 0; font: 16px sans-serif; }}
form {{ position: fixed; inset: 0; }}
#q {{ box-sizing: border-box; width: 100%; height: 100%; font-size: 28px; }}
</style></head>
<body>
<form action="/search/quilloraresult.html" method="get">
<input type="hidden" name="cx" value="017394567028130547219:q7ll0rap2ds">
<input type="hidden" name="cof" value="FORID:11">
<input id="q" name="q" autofocus placeholder="{title}">
</form>
<script>
addEventListener("load", function () {{
  new Image().src = "/search/loaded?" + encodeURIComponent(location.pathname) + "&" + Date.now();
}});
</script>
</body></html>
"""

PAGES = {
    "/search/quillora.html": PAGE.format(title="Quillora search").encode(),
    "/search/quilloraresult.html": PAGE.format(title="Quillora results").encode(),
}

_out_lock = threading.Lock()


def log(method, path):
    with _out_lock:
        sys.stdout.write(f"{time.monotonic_ns()} {method} {path}\n")
        sys.stdout.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuilloraBenchSite"

    def parse_request(self):
        ok = super().parse_request()
        if ok:
            log(self.command, self.path)
        return ok

    def _reply(self, send_body):
        body = PAGES.get(self.path.split("?", 1)[0])
        status, kind = 200, "text/html; charset=utf-8"
        if body is None:
            if self.path.startswith("/search/loaded"):
                status, kind, body = 204, "text/plain", b""
            else:
                status, kind, body = 404, "text/plain", b"not here\n"
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body and status != 204:
            self.wfile.write(body)

    def do_GET(self):
        self._reply(True)

    def do_HEAD(self):
        self._reply(False)

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    ThreadingHTTPServer.daemon_threads = True
    ThreadingHTTPServer.allow_reuse_address = True
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    with _out_lock:
        sys.stdout.write(f"ready {server.server_address[1]}\n")
        sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.05)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
