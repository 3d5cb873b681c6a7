#!/usr/bin/env python3
"""The search site that ships in site/, served on loopback, with the program
built against it, as a user meets them.

A copy of the site is served, its engine.js pointed at a stand-in web search
on the same loopback site (the real engine.js is never touched). Searching
with Word selected must bring the stand-in exactly the search text; Back (the
context menu's, and Alt+Left) must return to the start page, not to the
forwarding page; a search with markup in it must run nothing and show as
typed; a site whose engine.js is missing or has no {q} must say so and
forward nowhere.
"""

import argparse
import os
import shutil
import tempfile
import unittest
import urllib.parse

import program_driver as driver
from loopback_site import BEACONS

KEYWORDS = "c# & C++ 100% \u00e9 \u65e5\u672c"
# If any of this were taken as markup, the site would see GET /search/x or /ran.
MARKUP = "<img src=x onerror=\"fetch('/ran')\"><b>bold</b>"
# Where "Microsoft Word (.doc)" sits in the client area: the group box's
# place in the band, the radio group's in it, and the second of its items.
WORD_IN_CLIENT = (10 + 436 + 80, 10 + 63)
START_HEADING = "Quillora document search"
STAND_IN = "/stand-in/"
STAND_IN_HEADING = "Stand-in web search"
# Answered with 204, so the browser stays on the page that forwarded there.
HELD = "/stand-in/held"
PORT_WAIT = 300
OPTIONS = None


def query_of(path):
    return urllib.parse.parse_qs(urllib.parse.urlsplit(path).query, keep_blank_values=True, errors="strict")


class SearchSite(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quillora-site.")
        cls.root = os.path.join(cls.work, "site")
        shutil.copytree(OPTIONS.bundled_site, cls.root)
        cls.engine_js = os.path.join(cls.root, "search", "engine.js")
        cls.site = driver.start_site(
            OPTIONS.port, PORT_WAIT, work=cls.work, root=cls.root,
            pages={STAND_IN: f"<!DOCTYPE html><title>Stand-in</title><h1>{STAND_IN_HEADING}</h1>"},
            beacons=BEACONS + (HELD,))

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def set_engine(self, template):
        """Points the served copy's engine.js at `template`; None removes it."""
        if template is None:
            if os.path.exists(self.engine_js):
                os.remove(self.engine_js)
            return
        with open(self.engine_js, "w") as f:
            f.write(f'window.quilloraEngine = "{self.site.url(template)}";\n')

    def start_program(self):
        mark = self.site.mark()
        program = self.start([OPTIONS.program])
        self.assertIsNotNone(self.site.wait_for(mark, lambda path: path == "/search/quillora.html", driver.WAIT),
                             "no request for the start page")
        window = program.wait_for_window()
        driver.wait_maximised(window)
        self.area = driver.window_area(window)
        self.allowance, _ = driver.click_into_keyword_box(window)
        return program

    def click_in_client(self, point, button="1"):
        x, y, _, _ = self.area
        target = (x + point[0], y + point[1] + self.allowance)
        where = driver.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in where.split() if "=" in line)
        # A move with --sync to where the pointer already is waits for a motion that never comes.
        if (int(values.get("X", -1)), int(values.get("Y", -1))) != target:
            driver.xdotool("mousemove", "--sync", str(target[0]), str(target[1]))
        driver.xdotool("click", button)

    def search(self, text):
        """Replaces the keyword box's text with `text`, pasted, and presses
        Enter; returns the mark of the requests from then on."""
        self.click_in_client(driver.BOX_IN_CLIENT)
        driver.set_clipboard(text)
        driver.xdotool("key", "ctrl+a", "ctrl+v")
        self.expect("the box holds the pasted text", driver.copy_all(), text)
        mark = self.site.mark()
        driver.xdotool("key", "End", "Return")
        return mark

    def wait_for_request(self, mark, prefix):
        found = self.site.wait_for(mark, lambda path: path.startswith(prefix), driver.WAIT)
        if found is None:
            raise driver.Failure(f"no request for {prefix} came; requests: {self.site.lines(mark)}")
        return found[1]

    def page_text(self, what, condition):
        """The page's text (select-all and copy: the focus is in the page)
        once condition(text) holds, or the last text copied when it never
        does. While a page loads there may be nothing to copy yet."""
        last = [None]

        def text():
            try:
                last[0] = driver.copy_all(timeout=5).strip()
            except driver.Failure:
                return None
            return last[0] if condition(last[0]) else None
        try:
            return driver.wait_until(what, text)
        except driver.Failure:
            return last[0]

    def paths_since(self, mark):
        return [request.path for request in self.site.requests(mark)]

    def back_from_the_context_menu(self, program):
        # Back is the menu's first item where nothing is selected: the click
        # first clears the selection that copying made.
        menus = len(program.windows())
        in_page = (self.area[2] // 2, self.area[3] * 3 // 4)
        self.click_in_client(in_page)
        self.click_in_client(in_page, button="3")
        driver.wait_until("the context menu", lambda: len(program.windows()) > menus)
        driver.xdotool("key", "Down", "Return")

    def back_with_alt_left(self, program):
        driver.xdotool("key", "alt+Left")

    def test_forwards_the_search_text_exactly_and_back_skips_the_forwarding_page(self):
        self.set_engine(STAND_IN + "?q={q}&cx={cx}")
        program = self.start_program()
        self.click_in_client(WORD_IN_CLIENT)
        for label, go_back in [("the context menu's Back", self.back_from_the_context_menu),
                               ("Alt+Left", self.back_with_alt_left)]:
            with self.subTest(label):
                mark = self.search(KEYWORDS)
                results = self.wait_for_request(mark, "/search/quilloraresult.html")
                stand_in = self.wait_for_request(mark, STAND_IN)
                query = query_of(stand_in.path)
                self.expect("the stand-in received exactly the search text", query.get("q"),
                            [KEYWORDS + " filetype:doc"])
                self.expect("the stand-in received the engine id", query.get("cx"),
                            [urllib.parse.unquote(OPTIONS.engine_id)])
                self.expect("the results page was asked for with the Word term",
                            query_of(results.path).get("q"), [KEYWORDS + " filetype:doc"])
                self.expect("the stand-in's page shows", self.page_text(
                    "the stand-in's page", lambda text: text == STAND_IN_HEADING), STAND_IN_HEADING)

                before_back = self.site.mark()
                go_back(program)
                shown = self.page_text(f"the start page after {label}",
                                       lambda text: text.startswith(START_HEADING))
                self.expect(f"{label} returns to the start page", (shown or "").split("\n")[0], START_HEADING)
                self.expect(f"{label} did not pass through the forwarding page",
                            [path for path in self.paths_since(before_back)
                             if path.startswith(("/search/quilloraresult.html", STAND_IN))], [])

    def test_markup_runs_nothing_and_a_site_not_set_up_forwards_nowhere(self):
        self.set_engine(HELD + "?q={q}")
        self.start_program()
        mark = self.search(MARKUP)

        held = self.wait_for_request(mark, HELD)
        self.expect("the stand-in received the markup as search text", query_of(held.path).get("q"),
                    [MARKUP + " filetype:pdf"])
        expected = "Searching the web for " + MARKUP + " filetype:pdf"
        self.expect("the results page shows the search text as typed",
                    self.page_text("the forwarding text", lambda text: text == expected), expected)
        self.expect("nothing in the search text ran or loaded",
                    [path for path in self.paths_since(mark) if path in ("/ran", "/search/x")], [])

        for label, template, says in [
                ("engine.js missing", None, "is missing"),
                ("a template without {q}", STAND_IN + "?cx={cx}", "has no {q}")]:
            with self.subTest(label):
                self.set_engine(template)
                mark = self.search("annual report")
                self.wait_for_request(mark, "/search/quilloraresult.html")
                text = self.page_text(f"the message for {label}", lambda text: says in text)
                self.assertIn("This search site is not set up", text)
                self.assertIn(says, text)
                self.assertEqual([path for path in self.paths_since(mark) if path.startswith(STAND_IN)], [],
                                 "the results page forwarded all the same")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    driver.add_loopback_options(parser)
    parser.add_argument("--bundled-site", required=True, help="the site/ folder of the checkout")
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
