#!/usr/bin/env python3
"""Drives the real program as a user would.

A loopback site stands in for the maker's web site and logs every request
line; a stand-in xdg-open first on PATH records what the program hands to the
desktop. The program is started twice, the second time with arguments it
must ignore, and each run must:

  show the start page; take a click into the keyword box, which clears the
  placeholder; take typed and pasted keywords; search on Enter, so that the
  site receives the form-encoded results address and the page shows the text
  as typed; hand the home and donation addresses to the desktop, byte for
  byte, on Alt+M and Alt+B; close on Alt+F4 with exit code 0.
"""

import argparse
import os
import shutil
import tempfile
import unittest
import urllib.parse

import program_driver as driver


TYPED = "c# & C++ 100% "
PASTED = "\u00e9\u6587\u6863 r\u00e9sum\u00e9"
KEYWORDS = TYPED + PASTED
# Another build tree may be running this test on the same port; take turns.
PORT_WAIT = 300
HERE = os.path.dirname(os.path.abspath(__file__))
OPTIONS = None


def form_encode(text):
    """application/x-www-form-urlencoded, as browsers serialise a form."""
    plain = b"*-._0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    out = []
    for byte in text.encode("utf-8"):
        if byte == 0x20:
            out.append("+")
        elif byte in plain:
            out.append(chr(byte))
        else:
            out.append("%%%02X" % byte)
    return "".join(out)


def read_records(path):
    """The stand-in's records: argument count, then the arguments, NUL-ended."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        fields = f.read().split(b"\0")
    if fields and fields[-1] == b"":
        fields.pop()
    records = []
    while fields:
        count = int(fields.pop(0))
        records.append(fields[:count])
        del fields[:count]
    return records


class SearchAndLinks(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quillora-e2e.")
        cls.home = os.path.join(cls.work, "home")
        os.makedirs(cls.home)
        cls.records = os.path.join(cls.work, "opened.bin")
        os.makedirs(OPTIONS.screenshots, exist_ok=True)
        cls.site = driver.start_site(OPTIONS.port, PORT_WAIT, work=cls.work, root=OPTIONS.site)

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_no_arguments(self):
        self.one_run([], "results-run1.png")

    def test_qt_options_are_not_read(self):
        self.one_run(["-platform", "offscreen", "--foo", "x"], "results-run2.png")

    def click_into_keyword_box(self, window):
        _, copied = driver.click_into_keyword_box(window)
        self.expect("a click into the box cleared the placeholder", copied, driver.PROBE)

    def one_run(self, args, screenshot):
        site, port = self.site, OPTIONS.port
        start_line = "GET /search/quillora.html HTTP/1.1"
        results_line = ("GET /search/quilloraresult.html?cx=" + OPTIONS.engine_id + "&cof=FORID%3A11&q="
                        + form_encode(KEYWORDS + " filetype:pdf") + " HTTP/1.1")
        home_address = f"http://127.0.0.1:{port}/"
        account = OPTIONS.email.replace("@", "%40").replace(".", "%2e")
        donation_address = (f"https://127.0.0.1:{port}/cgi-bin/webscr?cmd=_xclick&business={account}"
                            "&item_name=Make%20A%20Donation&item_number=Quillora&no_shipping=0&no_note=1"
                            "&tax=0&currency_code=USD&lc=US&bn=PP%2dDonationsBF&charset=UTF%2d8")

        seen_before = site.mark()
        opened_before = len(read_records(self.records))
        program = self.start([OPTIONS.program, *args], home=self.home, path_first=OPTIONS.stand_in,
                             env={"QUILLORA_E2E_OPENED": self.records})

        def requests():
            return site.lines(seen_before)

        def pages():
            return [line for line in requests() if not line.startswith("GET /shown?")]

        driver.wait_until("the start page request", lambda: program.check_running() and start_line in requests())
        window = program.wait_for_window()
        driver.wait_maximised(window)

        self.click_into_keyword_box(window)
        driver.xdotool("key", "ctrl+a")
        driver.xdotool("type", "--delay", "30", TYPED)
        driver.set_clipboard(PASTED)
        driver.xdotool("key", "ctrl+v")
        self.expect("the box holds the typed and pasted keywords", driver.copy_all(), KEYWORDS)
        driver.xdotool("key", "End", "Return")

        driver.wait_until("the results page to report what it shows",
                          lambda: program.check_running() and any(line.startswith("GET /shown?") for line in requests()))
        self.expect("the site received the start page, then exactly the results address",
                    pages(), [start_line, results_line])
        shown = next(line for line in requests() if line.startswith("GET /shown?"))
        query = shown.split(" ")[1].split("?", 1)[1]
        fields = dict(pair.split("=", 1) for pair in query.split("&"))
        self.expect("the results page shows the keywords and the term as typed",
                    urllib.parse.unquote(fields.get("q", ""), errors="strict"), KEYWORDS + " filetype:pdf")

        path = os.path.join(OPTIONS.screenshots, screenshot)
        driver.screenshot(path)
        driver.log(f"screenshot: {path}")
        # Select-all and copy now work on the page, not on the keyword box.
        page_text = driver.copy_all()
        self.expect("the keyboard focus moved into the page", page_text.splitlines()[0].strip(), "Results for")

        driver.xdotool("key", "alt+m")
        driver.wait_until("the home page to be handed over",
                          lambda: len(read_records(self.records)) >= opened_before + 1)
        driver.xdotool("key", "alt+b")
        driver.wait_until("the donation page to be handed over",
                          lambda: len(read_records(self.records)) >= opened_before + 2)
        self.expect("the desktop was handed each address once, as one argument, byte for byte",
                    read_records(self.records)[opened_before:],
                    [[home_address.encode()], [donation_address.encode()]])
        self.expect("the links left the embedded browser alone", pages(), [start_line, results_line])

        driver.xdotool("key", "alt+F4")
        code = program.wait_for_exit(30)
        if code is None:
            with self.subTest("Alt+F4 ends the program"):
                self.fail("still running 30 s after Alt+F4")
        else:
            self.expect("exit code after Alt+F4", code, 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    driver.add_loopback_options(parser)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--stand-in", default=os.path.join(HERE, "stand-in"))
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
