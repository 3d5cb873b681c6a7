#!/usr/bin/env python3
"""The real program's main window, as the desktop sees it: taskbars and
pagers show its icon name, the application title "Quillora", while its
caption stays "Quillora - Corvinte Software"."""

import argparse
import re
import unittest

import program_driver as driver

OPTIONS = None


def property_text(window, name):
    """The text of a string property, None when the window has no such property."""
    line = driver.window_property(window, name)
    found = re.fullmatch(r'[^=]+\((?:UTF8_STRING|STRING|COMPOUND_TEXT)\) = "(.*)"', line)
    return found.group(1) if found else None


class WindowNames(driver.ProgramTestCase):
    def test_icon_name_is_the_title_and_the_caption_stays(self):
        program = self.start([OPTIONS.program])
        window = program.wait_for_window()
        self.expect("_NET_WM_ICON_NAME", property_text(window, "_NET_WM_ICON_NAME"), "Quillora")
        self.expect("_NET_WM_NAME", property_text(window, "_NET_WM_NAME"), driver.TITLE)
        self.expect("WM_NAME", property_text(window, "WM_NAME"), driver.TITLE)
        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(15), 0, "exit code 15 s after the close request (None: still running)")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
