#!/usr/bin/env python3
"""Checks the manual page made when configuring: groff and man format it
without a warning, and it names the environment Qt and the engine read and
the deployment values this build was made with."""

import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None
ENVIRONMENT = ("QT_LOGGING_RULES", "QT_XCB_GL_INTEGRATION", "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")
SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "DOWNLOADS", "ENVIRONMENT", "FILES",
            "DEPLOYMENT VALUES")


def page_source(path):
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if path.endswith(".gz") else data


def rendered(path):
    """The page as `man -l` shows it, plain text, and what man said while formatting."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    result = subprocess.run(["man", "--warnings", "-l", "-P", "cat", path], capture_output=True, env=env)
    # Overstrike (bold, underline) left by grotty without a pager, taken off.
    text = re.sub(r".\x08", "", result.stdout.decode("utf-8", "replace"))
    return result, text


def sections(text):
    """{heading: its text} of the rendered page."""
    found = {}
    heading = None
    for line in text.splitlines():
        if line and not line[0].isspace() and line.upper() == line and not line.startswith("QUILLORA("):
            heading = line.strip()
            found[heading] = ""
        elif heading:
            found[heading] += line.strip() + "\n"
    return found


class ManualPage(unittest.TestCase):
    def test_groff_and_man_format_it_without_warnings(self):
        with tempfile.NamedTemporaryFile(suffix=".1") as plain:
            plain.write(page_source(OPTIONS.page))
            plain.flush()
            groff = subprocess.run(["groff", "-man", "-ww", "-z", plain.name], capture_output=True, text=True)
            self.assertEqual((groff.returncode, groff.stderr), (0, ""), "groff -man -ww -z")
        result, text = rendered(OPTIONS.page)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode(), "", "what man --warnings said")
        self.assertIn("quillora - find documents of one kind on the web", text, "the NAME line, for whatis")

    def test_says_what_it_reads_and_was_built_with(self):
        _, text = rendered(OPTIONS.page)
        found = sections(text)
        self.assertEqual([s for s in SECTIONS if s not in found], [], f"sections missing from {sorted(found)}")
        self.assertIn("no options", found["OPTIONS"])
        for name in ENVIRONMENT:
            with self.subTest(environment=name):
                self.assertIn(name, found["ENVIRONMENT"])
        # Hyphenation is off in the page, so a value is never broken across lines.
        values = " ".join(found["DEPLOYMENT VALUES"].split())
        for setting in OPTIONS.value:
            name, value = setting.split("=", 1)
            with self.subTest(deployment=name):
                self.assertRegex(values, rf"(^|\s){re.escape(value)}([,.]|\s|$)",
                                 f"{name} in DEPLOYMENT VALUES")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="quillora.1, or quillora.1.gz")
    parser.add_argument("--value", action="append", default=[], help="NAME=VALUE of a deployment value")
    OPTIONS, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    unittest.main(verbosity=2)
