#!/usr/bin/env python3
"""The real program, started as a user would, with and without arguments
(Qt's own among them, which would move the window off this display or
restyle it): each run shows the same maximised window and exits 0 when the
window manager asks it to close."""

import argparse
import unittest

import program_driver as driver

OPTIONS = None


class StartAndClose(driver.ProgramTestCase):
    def run_once(self, *args):
        program = self.start([OPTIONS.program, *args])
        window = program.wait_for_window()
        with self.subTest("the window is maximised"):
            try:
                driver.wait_maximised(window, timeout=10)
            except driver.Failure:
                self.fail(f"window is not maximised: {driver.window_property(window, '_NET_WM_STATE')}")
        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(15), 0, "exit code 15 s after the close request (None: still running)")

    def test_no_arguments(self):
        self.run_once()

    def test_qt_options_are_not_read(self):
        self.run_once("-platform", "offscreen", "-style", "windows", "-geometry", "10x10+0+0", "--foo", "bar")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
