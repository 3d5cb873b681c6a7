#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 only and appends every request line to a log.

Usage: site_server.py PORT ROOT LOG [WAIT]

The request line is logged as it arrived, byte for byte, one per line, before
the request is answered. /shown answers 204 with no body: the results page
reports there what it displayed. Prints "ready" once it listens. While the
port is taken (another build's run of the same test), it waits up to WAIT
seconds for it.
"""

import errno
import functools
import http.server
import sys
import time


class LoggingHandler(http.server.SimpleHTTPRequestHandler):
    log_path = None

    def parse_request(self):
        ok = super().parse_request()
        if self.raw_requestline:
            # http.server decodes the line as ISO-8859-1, which maps bytes 1:1.
            line = self.raw_requestline.rstrip(b"\r\n")
            with open(self.log_path, "ab") as log:
                log.write(line + b"\n")
        return ok

    def do_GET(self):
        if self.path.split("?", 1)[0] == "/shown":
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def end_headers(self):
        # Every run must reach the site, not a cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    port, root, log_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    deadline = time.monotonic() + (float(sys.argv[4]) if len(sys.argv) > 4 else 0)
    LoggingHandler.log_path = log_path
    handler = functools.partial(LoggingHandler, directory=root)
    while True:
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError as error:
            if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                raise
            time.sleep(0.5)
    print("ready", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
