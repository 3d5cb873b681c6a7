#!/usr/bin/env python3
"""A web site on 127.0.0.1 only, for the end-to-end tests and the benchmarks.

    with LoopbackSite(port, root="tests/fixtures/site") as site:
        ...                                   # the program talks to it
        site.lines()                          # every request line so far

It serves the files under `root` and the pages given in `pages` (path ->
HTML as text or bytes, or a (content type, bytes) pair), never cached, and logs every request line as it arrived, byte for
byte, with the CLOCK_MONOTONIC time at which it was read, before answering.
The paths in `beacons` answer 204 with no body: pages report there what they
did (what they showed, that they have loaded). With hang=True it accepts
connections and never answers any of them.

While the port is taken (another build tree's run of the same test), it
waits up to `wait_for_port` seconds for it.

Run as a script, it serves a folder and prints each request line.
"""

import argparse
import errno
import functools
import http.server
import sys
import threading
import time
from collections import namedtuple

BEACONS = ("/shown", "/search/loaded")

# time_ns: time.monotonic_ns() when the line was read; line: the request line
# as it arrived, without its CRLF; method and path: its first two words.
Request = namedtuple("Request", "time_ns line method path")


class _Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuilloraLoopbackSite"
    site = None

    def handle(self):
        if self.site.hang:
            self.site._accepted()
            self.site._stopping.wait()
            return
        super().handle()

    def parse_request(self):
        if self.raw_requestline:
            self.site._log(self.raw_requestline.rstrip(b"\r\n"))
        return super().parse_request()

    def _page(self):
        path = self.path.split("?", 1)[0]
        if path in self.site.beacons:
            self.send_response(204)
            self.end_headers()
            return True
        page = self.site.pages.get(path)
        if page is None:
            return False
        kind, body = page
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        return True

    def do_GET(self):
        if not self._page():
            if self.site.root is None:
                self.send_error(404)
            else:
                super().do_GET()

    do_HEAD = do_GET

    def end_headers(self):
        # Every run must reach the site, not a cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True


class LoopbackSite:
    def __init__(self, port, root=None, pages=None, beacons=BEACONS, hang=False, wait_for_port=0.0):
        self.port = port
        self.root = None if root is None else str(root)
        self.pages = {path: self._page(page) for path, page in (pages or {}).items()}
        self.beacons = set(beacons)
        self.hang = hang
        self._requests = []
        self._connections = 0
        self._changed = threading.Condition()
        self._stopping = threading.Event()
        handler = type("Handler", (_Handler,), {"site": self})
        if self.root is not None:
            handler = functools.partial(handler, directory=self.root)
        deadline = time.monotonic() + wait_for_port
        while True:
            try:
                self._server = _Server(("127.0.0.1", port), handler)
                break
            except OSError as error:
                if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(0.5)
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.05},
                                        daemon=True)
        self._thread.start()

    @staticmethod
    def _page(page):
        if isinstance(page, tuple):
            return page
        return "text/html; charset=utf-8", page.encode() if isinstance(page, str) else page

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        self._stopping.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()

    def url(self, path="/"):
        return f"http://127.0.0.1:{self.port}{path}"

    def _log(self, line):
        stamp = time.monotonic_ns()
        words = line.decode("latin-1").split(" ")
        request = Request(stamp, line, words[0], words[1] if len(words) > 1 else "")
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()

    def _accepted(self):
        with self._changed:
            self._connections += 1
            self._changed.notify_all()

    def requests(self, since=0):
        """The requests logged so far, in order, from index `since`."""
        with self._changed:
            return self._requests[since:]

    def lines(self, since=0):
        """The request lines logged so far as text (each byte one character)."""
        return [request.line.decode("latin-1") for request in self.requests(since)]

    def mark(self):
        """An index for requests() and wait_for(): the requests from now on."""
        with self._changed:
            return len(self._requests)

    def connections(self):
        """How many connections a hanging site has accepted."""
        with self._changed:
            return self._connections

    def wait_for(self, since, predicate, timeout):
        """(index after it, Request) of the first GET at or after index `since`
        whose path matches; None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        index = since
        with self._changed:
            while True:
                while index < len(self._requests):
                    request = self._requests[index]
                    index += 1
                    if request.method == "GET" and predicate(request.path):
                        return index, request
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True, help="the folder to serve")
    args = parser.parse_args()
    with LoopbackSite(args.port, root=args.root) as site:
        print(f"serving {args.root} on {site.url()}", flush=True)
        seen = 0
        try:
            while True:
                time.sleep(0.2)
                for line in site.lines(seen):
                    print(line, flush=True)
                    seen += 1
        except KeyboardInterrupt:
            pass

if __name__ == "__main__":
    main()
