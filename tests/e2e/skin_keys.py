#!/usr/bin/env python3
"""Keys pressed through the X server reach the program, as a user's would:
the desktop's window manager leaves Alt+Space and Alt+F4 to it. Alt+Space
opens the system menu and its "&Close" ends the program; Alt+F4 ends it.
Each must exit with code 0."""

import argparse
import unittest

import program_driver as driver

OPTIONS = None


class SkinKeys(driver.ProgramTestCase):
    def start_focused(self):
        program = self.start([OPTIONS.program])
        window = program.wait_for_window()
        driver.activate(window)
        return program

    @staticmethod
    def popups(program):
        """Its mapped windows other than the main one."""
        return [w for w in program.windows() if driver.xdotool("getwindowname", w, check=False).strip() != driver.TITLE]

    def test_alt_space_opens_the_system_menu_and_c_closes(self):
        program = self.start_focused()
        before = len(self.popups(program))
        driver.xdotool("key", "--clearmodifiers", "alt+space")
        driver.wait_until("the system menu to open", lambda: len(self.popups(program)) > before, timeout=10)
        driver.xdotool("key", "--clearmodifiers", "c")
        self.assertEqual(program.wait_for_exit(15), 0, "exit code 15 s after Close (None: still running)")

    def test_alt_f4_closes(self):
        program = self.start_focused()
        driver.xdotool("key", "--clearmodifiers", "alt+F4")
        self.assertEqual(program.wait_for_exit(15), 0, "exit code 15 s after Alt+F4 (None: still running)")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
