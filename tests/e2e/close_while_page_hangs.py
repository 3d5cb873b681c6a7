#!/usr/bin/env python3
"""Closing the window while its page waits on a server that never answers
ends the program with exit code 0 within 5 seconds."""

import argparse
import time
import unittest

import program_driver as driver
from loopback_site import LoopbackSite

OPTIONS = None


class CloseWhilePageHangs(driver.ProgramTestCase):
    def test_close_ends_it_within_5_s(self):
        # Another build tree may be running this test on the same port; take turns.
        site = LoopbackSite(OPTIONS.port, hang=True, wait_for_port=300)
        self.addCleanup(site.stop)
        program = self.start([OPTIONS.program])
        driver.wait_until("the program to connect to the hanging server",
                          lambda: program.check_running() and site.connections() > 0, timeout=30)
        window = program.wait_for_window()
        # Its window fully up, as a user would see it before closing it.
        driver.wait_maximised(window)
        start = time.monotonic()
        driver.close_window(window)
        code = program.wait_for_exit(5)
        self.assertIsNotNone(code, "still running 5 s after the close request")
        self.assertEqual(code, 0, "exit code")
        driver.log(f"exit code 0, {(time.monotonic() - start) * 1000:.0f} ms after the close request")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the program built against the hanging site")
    parser.add_argument("--port", type=int, required=True)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
