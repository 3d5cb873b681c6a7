#!/usr/bin/env python3
"""The whole way through with the keyboard alone, as a screen reader user
goes: a search, a result moved to with Tab and opened, a PDF and an office
document each read from the accessibility tree, Back, the PDF saved and
opened from the downloads strip, a page's confirm answered and a file picked
in the upload chooser. At every step the test checks what the screen reader
was told last (the role and name of the object that took the keyboard), that
the keyboard really is there, and at the end that nothing it was ever told
had the keyboard without a name. Read with pyatspi on a session bus of its
own, with the desktop saying a screen reader runs; keys go in with xdotool."""

import argparse
import contextlib
import os
import tempfile
import threading
import unittest
from pathlib import Path

import program_driver as driver
from loopback_site import LoopbackSite
from pdf_fixture import text_pdf
from screen_reader import SessionBus, walk
from search_and_links import read_records

OPTIONS = None
PORT_WAIT = 300
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = Path(HERE).parent / "fixtures"

KEYBOX = 'Please type keywords here and click "Go"'
RESULTS_TITLE = "Results for lighthouse keepers"
RESULTS = (f"<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
           f"<title>{RESULTS_TITLE}</title></head><body><h1>Results</h1>"
           "<p><a href=\"/files/keepers.pdf\">The keepers' notes</a></p>"
           "<p><a href=\"/files/minutes.docx\">Minutes of the keepers' meeting</a></p>"
           "<p><a href=\"/form.html\">The keepers' form</a></p></body></html>")
FORM = ("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
        "<title>The keepers' form</title></head><body><h1>The keepers' form</h1>"
        "<p><button id=\"send\">Send the form</button></p>"
        "<p><label>Your notes <input type=\"file\" id=\"notes\"></label></p>"
        "<script>"
        "document.getElementById('send').addEventListener('click', () => {"
        "  if (confirm('Send the form to the keepers?')) document.title = 'Form sent'; });"
        "document.getElementById('notes').addEventListener('change', (e) => {"
        "  document.title = 'Notes: ' + [...e.target.files].map(f => f.name).join(', '); });"
        "</script></body></html>")
KEEPERS = text_pdf([["Lighthouse keepers of the north coast", "Their logs, year by year"], ["The second page"]])
DOCX = "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
PAGES = {
    "/search/quillora.html": ("<!doctype html><html lang=\"en\"><head><link rel=\"icon\" href=\"data:,\">"
                              "<title>Quillora document search</title></head>"
                              "<body><h1>Quillora document search</h1></body></html>"),
    "/search/quilloraresult.html": RESULTS,
    "/files/keepers.pdf": ("application/pdf", KEEPERS),
    "/files/minutes.docx": (DOCX, (FIXTURES / "documents" / "report.docx").read_bytes()),
    "/form.html": FORM,
}
# What may have the keyboard when a document is shown.
SHOWN_DOCUMENT = ("filler", "document frame", "document web")
# A keyboard walk that goes further than this without reaching its stop is lost.
MOST_TABS = 40


class Told:
    """What the screen reader is told of the keyboard, in order: the object
    of each focus event, its role and name as they were then."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.lock = threading.Lock()
        self.events = []
        pyatspi.Registry.registerEventListener(self._heard, "focus:")
        self.thread = threading.Thread(target=pyatspi.Registry.start, daemon=True)
        self.thread.start()

    def _heard(self, event):
        try:
            source = event.source
            entry = (source, source.getRoleName(), source.name or "")
        except Exception:  # the object went before it could be read
            return
        with self.lock:
            self.events.append(entry)

    def stop(self):
        self.pyatspi.Registry.stop()

    def all(self):
        with self.lock:
            return list(self.events)

    def last(self):
        with self.lock:
            return self.events[-1] if self.events else None


class KeyboardAndScreenReader(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = LoopbackSite(OPTIONS.port, wait_for_port=PORT_WAIT, pages=PAGES)
        cls.bus = SessionBus()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        driver.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                   "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                   "variant:boolean:true")
        import pyatspi  # reads the bus address when it is first imported
        cls.pyatspi = pyatspi
        cls.scratch = tempfile.TemporaryDirectory(prefix="quillora-keyboard-e2e.")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()
        cls.bus.stop()
        cls.site.stop()

    @contextlib.contextmanager
    def step(self, what):
        """A step of the way: a failure names it, and the way ends there."""
        try:
            yield
        except AssertionError as failure:
            raise driver.Failure(f"{what}: {failure}") from None

    # ---- what the screen reader sees

    def described(self):
        return "\n".join(f"[{a.getRoleName()}] {a.name!r}" for a in walk(self.frame))

    def focused_now(self, accessible):
        accessible.clear_cache()
        return accessible.getState().contains(self.pyatspi.STATE_FOCUSED)

    def wait_told(self, what, roles, name, timeout=driver.WAIT):
        """Waits until the screen reader was last told that the keyboard is on
        an object of one of `roles` named `name` (or whose name `name`
        accepts), and that object has the keyboard; returns it."""
        def matches():
            self.program.check_running()
            last = self.told.last()
            if not last:
                return None
            source, role, told_name = last
            named = name(told_name) if callable(name) else told_name == name
            return source if role in roles and named and self.focused_now(source) else None
        try:
            return driver.wait_until(what, matches, timeout)
        except driver.Failure as failure:
            raise driver.Failure(f"{failure}; last told: {self.told.last()[1:] if self.told.last() else None}") from None

    def wait_told_in(self, what, title, timeout=driver.WAIT):
        """Waits until the screen reader was last told that the keyboard is in
        the page of that title: on the page itself, or on a named element of
        it (Back returns to the element that had the keyboard there)."""
        def matches():
            self.program.check_running()
            last = self.told.last()
            if not last or not last[2] or not self.focused_now(last[0]):
                return None
            source, role, name = last
            if role in ("filler", "document web") and name == title:
                return source
            up = source.parent
            while up is not None and up.getRoleName() != "document web":
                up = up.parent
            return source if up is not None and up.name == title else None
        try:
            return driver.wait_until(what, matches, timeout)
        except driver.Failure as failure:
            raise driver.Failure(f"{failure}; last told: {self.told.last()[1:] if self.told.last() else None}") from None

    def tab_to(self, what, roles, name):
        """Tab until the screen reader is told of the stop (unless the
        keyboard is there already); every stop on the way has a name."""
        for _ in range(MOST_TABS):
            try:
                return self.wait_told(what, roles, name, timeout=2)
            except driver.Failure:
                last = self.told.last()
                if last:
                    self.assertTrue(last[2], f"an unnamed {last[1]} had the keyboard on the way to {what}")
            before = len(self.told.all())
            self.key("Tab")
            try:
                driver.wait_until(f"Tab to move the keyboard (towards {what})",
                                  lambda: len(self.told.all()) > before, timeout=10)
            except driver.Failure:
                pass  # a stop the engine did not tell of; the next Tab moves on
        raise driver.Failure(f"{MOST_TABS} presses of Tab did not reach {what}: told {[e[1:] for e in self.told.all()[-6:]]}")

    def find(self, test):
        """What the tree holds now: names and states read afresh, not as the
        client last cached them."""
        found = []
        for accessible in walk(self.frame):
            accessible.clear_cache()
            if test(accessible):
                found.append(accessible)
        return found

    def key(self, *keys):
        driver.xdotool("key", "--clearmodifiers", *keys)

    def read_document(self, name, first_words):
        """The document's viewer, named with its name, and its first page's
        words, read from the tree."""
        viewer = driver.wait_until(f"the viewer named {name}", lambda: self.find(
            lambda a: a.name == name and a.getRoleName() in ("document frame", "document web")), timeout=120)
        self.assertTrue(viewer)
        page = driver.wait_until("its first page's words", lambda: [
            region for region in self.find(lambda a: (a.name or "").startswith("Page 1 of")
                                           and a.getRoleName() in ("landmark", "region", "section"))
            if first_words in " ".join(a.name or "" for a in walk(region))], timeout=120)
        return page[0]

    # ---- the way through

    def test_the_whole_way_by_keyboard(self):
        Role = self.pyatspi
        tmpdir = tempfile.mkdtemp(prefix="tmp.", dir=self.scratch.name)
        opened = os.path.join(self.scratch.name, "opened.bin")
        self.program = program = self.start(
            [OPTIONS.program], path_first=os.path.join(HERE, "stand-in"),
            env={"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY": None, "TMPDIR": tmpdir, "QUILLORA_E2E_OPENED": opened})
        notes = Path(program.home) / "notes.txt"
        notes.write_text("Fog on the north coast.\n")
        downloads = Path(program.home) / "Downloads"
        self.told = Told(self.pyatspi)
        self.addCleanup(self.told.stop)

        window = program.wait_for_window()
        driver.wait_maximised(window)
        app = driver.wait_until("the program on the AT-SPI bus", lambda: program.check_running() and next(
            (a for a in self.pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == program.pid),
            None))
        self.frame = driver.wait_until("its window", lambda: next(
            (c for c in app if c is not None and c.name == driver.TITLE), None))
        driver.activate(window)

        with self.step("at start, the keyboard is in the keyword box"):
            box = self.wait_told("the keyword box", ("text",), KEYBOX)
            # The engine marks its own page's focused element (the document,
            # when nothing in it has the keyboard) whether or not the view
            # has the keyboard; of the window's own objects, only the box.
            def own_objects(accessible):
                if accessible.getRoleName() in ("document web", "document frame"):
                    return
                yield accessible
                for index in range(accessible.childCount):
                    child = accessible.getChildAtIndex(index)
                    if child is not None:
                        yield from own_objects(child)
            own = [f"[{a.getRoleName()}] {a.name!r}" for a in own_objects(self.frame)
                   if a.getRoleName() != "panel" and self.focused_now(a)]
            self.assertEqual(own, [f"[text] {KEYBOX!r}"], self.described())
            self.assertTrue(self.focused_now(box))

        with self.step("a search: the keyboard on the results page, told by its title"):
            driver.xdotool("type", "--delay", "20", "lighthouse keepers")
            self.key("Return")
            self.wait_told("the results page", ("filler", "document web"), RESULTS_TITLE)

        with self.step("a PDF result, moved to with Tab and opened, read"):
            self.tab_to("the PDF's link", ("link",), "The keepers' notes")
            self.key("Return")
            # The keyboard in the view that shows the document, or the engine's
            # document itself, both named with it.
            self.wait_told("the PDF in the viewer", SHOWN_DOCUMENT, "keepers.pdf", timeout=120)
            self.read_document("keepers.pdf", "Lighthouse keepers of the north coast")

        with self.step("the PDF saved with Ctrl+S"):
            self.key("ctrl+s")
            driver.wait_until("keepers.pdf in Downloads", lambda: (downloads / "keepers.pdf").is_file()
                              and (downloads / "keepers.pdf").read_bytes() == KEEPERS)
            # The keyboard stays where it was.
            self.wait_told("the PDF still", SHOWN_DOCUMENT, "keepers.pdf")

        with self.step("Back: the results page, told by its title"):
            self.key("alt+Left")
            self.wait_told_in("the results page again", RESULTS_TITLE)

        with self.step("an office document, moved to with Tab and opened, read"):
            self.tab_to("the Word document's link", ("link",), "Minutes of the keepers' meeting")
            self.key("Return")
            self.wait_told("the preview in the viewer", SHOWN_DOCUMENT, "minutes.docx", timeout=180)
            self.read_document("minutes.docx", "Orchard harvest figures for the Word preview.")
            bar = self.find(lambda a: a.name == "Preview of minutes.docx")
            self.assertTrue(bar, self.described())
            self.assertEqual(sorted(a.name for a in walk(bar[0]) if a.getRoleName() == "push button"),
                             ["Open minutes.docx", "Show minutes.docx in its folder"])

        with self.step("the search again, from the keyword box"):
            # Back from the second document would do as well, but leaves the
            # keyboard nowhere (the page kept for Back, shown again); a new
            # search is the way a user takes then.
            self.key("ctrl+l")
            self.wait_told("the keyword box", ("text",), KEYBOX)
            self.key("Return")
            self.wait_told("the results page", ("filler", "document web"), RESULTS_TITLE)

        with self.step("a page's confirm, read as it opens and answered"):
            self.tab_to("the form's link", ("link",), "The keepers' form")
            self.key("Return")
            self.wait_told("the form", ("filler", "document web"), "The keepers' form")
            self.tab_to("the form's button", ("push button",), "Send the form")
            self.key("space")
            ok = self.wait_told("the confirm's OK", ("push button",), "OK")
            alert = ok.parent
            while alert is not None and alert.getRoleName() not in ("alert", "frame"):
                alert = alert.parent
            self.assertIsNotNone(alert)
            self.assertEqual((alert.getRoleName(), alert.name), ("alert", "Send the form to the keepers?"))
            self.key("Return")
            driver.wait_until("the page told it was sent", lambda: self.find(
                lambda a: a.getRoleName() == "document web" and a.name == "Form sent"))
            # Straight back in the page: nothing else was told on the way.
            back = self.wait_told("the keyboard back in the page", ("filler", "document web", "push button"),
                                  lambda name: name in ("The keepers' form", "Form sent", "Send the form"))
            self.assertTrue(back)

        with self.step("a file picked in the upload chooser"):
            self.tab_to("the upload field", ("push button",), lambda name: "Your notes" in name)
            self.key("space")
            field = self.wait_told("the chooser's name field", ("text",), "File name:")
            dialog = field.parent
            while dialog is not None and dialog.getRoleName() != "dialog":
                dialog = dialog.parent
            self.assertIsNotNone(dialog, self.described())
            self.assertEqual(dialog.name, "Choose a file to upload")
            driver.xdotool("type", "--delay", "20", str(notes))
            self.key("Return")
            driver.wait_until("the page given the file", lambda: self.find(
                lambda a: a.getRoleName() == "document web" and a.name == "Notes: notes.txt"))
            self.wait_told("the keyboard back in the page", ("filler", "document web", "push button"),
                           lambda name: bool(name))

        with self.step("the saved PDF opened from the downloads strip"):
            before = len(read_records(opened))
            self.tab_to("the strip's Open of the PDF", ("push button",), "Open keepers.pdf")
            self.key("Return")
            records = driver.wait_until("the desktop asked to open it", lambda: read_records(opened)[before:])
            self.assertEqual(records, [[(downloads / "keepers.pdf").as_uri().encode()]])

        with self.step("nothing took the keyboard without a name"):
            unnamed = [role for _, role, name in self.told.all() if not name]
            self.assertEqual(unnamed, [], [entry[1:] for entry in self.told.all()])

        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(60), 0, "exit code 60 s after the close request (None: still running)")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    driver.add_loopback_options(parser)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
