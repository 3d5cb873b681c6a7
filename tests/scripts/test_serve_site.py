#!/usr/bin/env python3
"""scripts/serve-site, which scripts/run relies on: it serves the folder on
127.0.0.1, takes a free port when the one asked for is taken (or, strict,
stops naming it), and ends with the process that started it."""

import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SERVE_SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "serve-site")
WAIT = 30


def taken_port():
    """A socket listening on a loopback port, which holds it until closed."""
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    holder.listen()
    return holder


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {WAIT} s waiting for {what}")
        time.sleep(0.05)


class ServeSite(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.root = os.path.join(self.work.name, "site")
        os.makedirs(os.path.join(self.root, "search"))
        with open(os.path.join(self.root, "search", "engine.js"), "w") as f:
            f.write("served\n")

    def serve(self, *arguments):
        server = subprocess.Popen([sys.executable, SERVE_SITE, "--root", self.root, *arguments],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        def finish():
            server.kill()
            server.communicate()
        self.addCleanup(finish)
        return server

    def test_serves_the_folder_on_the_port_it_prints(self):
        server = self.serve()
        port = int(server.stdout.readline())
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/search/engine.js", timeout=WAIT) as answer:
            self.assertEqual(answer.read(), b"served\n")

    def test_a_taken_port_is_reported_and_a_free_one_taken(self):
        holder = taken_port()
        self.addCleanup(holder.close)
        taken = holder.getsockname()[1]
        port_file = os.path.join(self.work.name, "port")
        server = self.serve("--port", str(taken), "--port-file", port_file)
        port = int(server.stdout.readline())
        self.assertNotEqual(port, taken)
        self.assertIn(f"port {taken} on 127.0.0.1 is in use", server.stderr.readline())
        with open(port_file) as f:
            self.assertEqual(f.read(), f"{port}\n")

    def test_strict_stops_naming_the_taken_port(self):
        holder = taken_port()
        self.addCleanup(holder.close)
        taken = holder.getsockname()[1]
        server = self.serve("--port", str(taken), "--strict")
        out, err = server.communicate(timeout=WAIT)
        self.assertEqual(server.returncode, 1)
        self.assertIn(f"port {taken} on 127.0.0.1 is in use", err)
        self.assertEqual(out, "")

    def test_ends_when_its_parent_has_ended(self):
        parent = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
        self.addCleanup(parent.wait)
        self.addCleanup(parent.kill)
        server = self.serve("--parent", str(parent.pid))
        port = int(server.stdout.readline())
        parent.kill()
        parent.wait()
        self.assertEqual(server.wait(WAIT), 0)
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=WAIT).close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
