#!/usr/bin/env python3
"""The real program as a screen reader finds it: on a session bus of its own
with the AT-SPI registry, the desktop saying a screen reader runs (as one
does, through org.a11y.Status IsEnabled), the window is a frame named with
its title, its caption buttons and the file types' group are named in words,
the find bar's buttons and the downloads strip say what they are, and the
start page's heading and link are there to read, without the user setting
anything. Read with pyatspi, the client screen readers use."""

import argparse
import os
import re
import subprocess
import unittest

import program_driver as driver
from loopback_site import Generated, LoopbackSite
from pdf_fixture import text_pdf

OPTIONS = None
PORT_WAIT = 300
START_PAGE = ("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
              "<title>Quillora document search</title></head><body>"
              "<h1>Quillora document search</h1>"
              "<p><a href=\"/files/figures.zip\">The yearly figures</a></p>"
              "<p><a href=\"/files/keepers.pdf\">The keepers' notes</a></p></body></html>")
FIGURES_SIZE = 3 * 1024 * 1024
KEEPERS = text_pdf([["Lighthouse keepers of the north coast", "Their logs, year by year"], ["The second page"]])


class SessionBus:
    """A dbus-daemon for this test alone, and every service it started."""

    def __init__(self):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.daemon.stdout.readline().decode().strip()
        if not self.address:
            self.stop()
            raise driver.Failure("dbus-daemon gave no address")

    def stop(self):
        # The registry and its bus were started by the daemon: end them by
        # their process ids, then the daemon.
        helpers = [pid for pid in driver.process_tree(self.daemon.pid) if pid != self.daemon.pid]
        for pid in helpers:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        self.daemon.terminate()
        self.daemon.wait(10)


def walk(accessible, depth=0):
    """Every accessible below `accessible`, with it, depth first."""
    yield accessible
    if depth > 40:
        return
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


PAGES = {
    "/search/quillora.html": START_PAGE,
    "/files/figures.zip": Generated("application/zip", FIGURES_SIZE, "figures.zip"),
    "/files/keepers.pdf": ("application/pdf", KEEPERS),
}


class ScreenReader(driver.ProgramTestCase):
    # One bus for the whole class: pyatspi reads its address once, when it is
    # first imported.
    @classmethod
    def setUpClass(cls):
        cls.site = LoopbackSite(OPTIONS.port, root=OPTIONS.site, wait_for_port=PORT_WAIT, pages=PAGES)
        cls.bus = SessionBus()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        # As a screen reader says it is there; this starts the AT-SPI bus.
        driver.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                   "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                   "variant:boolean:true")
        import pyatspi  # reads the bus address when it is first imported
        cls.pyatspi = pyatspi

    @classmethod
    def tearDownClass(cls):
        cls.bus.stop()
        cls.site.stop()

    def application(self, pid):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    def described(self, accessible):
        return "\n".join(f"[{a.getRoleName()}] {a.name!r}" for a in walk(accessible))

    def test_a_screen_reader_reads_the_window_and_the_page(self):
        # QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY is left to the program.
        program = self.start([OPTIONS.program], env={"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY": None,
                                                     "QT_ACCESSIBILITY": None, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None})
        window = program.wait_for_window()
        driver.wait_maximised(window)
        Role = self.pyatspi

        app = driver.wait_until("the program on the AT-SPI bus",
                                lambda: program.check_running() and self.application(program.pid))
        frames = [child for child in app if child is not None and child.getRole() == Role.ROLE_FRAME]
        self.assertIn(driver.TITLE, [frame.name for frame in frames], self.described(app))
        frame = next(frame for frame in frames if frame.name == driver.TITLE)

        def named(role, name):
            return [a for a in walk(frame) if a.getRole() == role and a.name == name]

        # The caption's buttons, named in words; maximised, its button restores.
        for name in ("Window menu", "Roll up", "Minimize", "Restore", "Close"):
            with self.subTest(caption_button=name):
                self.assertTrue(named(Role.ROLE_PUSH_BUTTON, name), self.described(frame))
        with self.subTest("the file types' group"):
            groups = [a for a in walk(frame) if a.name == "Filetype"]
            self.assertEqual(len(groups), 1, self.described(frame))
            self.assertEqual([c.getRole() for c in groups[0]], [Role.ROLE_RADIO_BUTTON] * 5)
        for name in ("Previous match", "Next match", "Close find bar"):
            with self.subTest(find_bar_button=name):
                self.assertTrue(named(Role.ROLE_PUSH_BUTTON, name), self.described(frame))
        with self.subTest("the find field's clear button"):
            field = [a for a in walk(frame) if a.getRole() == Role.ROLE_TEXT and a.name == "Find:"]
            self.assertEqual(len(field), 1, self.described(frame))
            self.assertEqual([(c.getRole(), c.name) for c in field[0]], [(Role.ROLE_PUSH_BUTTON, "Clear")])
        with self.subTest("no button is named by its glyph"):
            glyphs = [a.name for a in walk(frame) if a.getRole() == Role.ROLE_PUSH_BUTTON and a.name in ("", "×", "↑", "↓")]
            self.assertEqual(glyphs, [], self.described(frame))

        # The start page's contents, as the engine gives them.
        def page(role, name):
            return driver.wait_until(f"a {role} named {name!r} in the page",
                                     lambda: program.check_running()
                                     and [a for a in walk(frame) if a.getRoleName() == role and a.name == name])
        try:
            page("heading", "Quillora document search")
            link = page("link", "The yearly figures")[0]
        except driver.Failure as failure:
            raise driver.Failure(f"{failure}\n{self.described(frame)}") from None

        # Clicked where the tree says the link is.
        x, y, width, height = link.queryComponent().getExtents(Role.DESKTOP_COORDS)
        driver.activate(window)
        driver.click_at(x + width // 2, y + height // 2)
        try:
            strip = driver.wait_until("the downloads strip", lambda: program.check_running() and [
                a for a in walk(frame) if a.name == "Downloads" and a.getState().contains(Role.STATE_SHOWING)])[0]
        except driver.Failure as failure:
            raise driver.Failure(f"{failure}; the link was at {(x, y, width, height)}; requests: "
                                 f"{self.site.lines()}\n{self.described(frame)}") from None
        entry = driver.wait_until("the download's entry, saved", lambda: [
            a for a in walk(strip) if re.fullmatch(r"figures\.zip, 3\.0 MB", a.name or "")], timeout=driver.WAIT)[0]
        self.assertEqual(sorted(c.name for c in walk(entry) if c.getRole() == Role.ROLE_PUSH_BUTTON
                                and c.getState().contains(Role.STATE_SHOWING)),
                         ["Open figures.zip", "Remove figures.zip from the list", "Show figures.zip in its folder"],
                         self.described(entry))

        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(30), 0, "exit code 30 s after the close request (None: still running)")

    def test_a_screen_reader_reads_a_document(self):
        """A PDF the user opens is read as its text: the viewer named with the
        document's name, each page a region named for its place, the page's
        words beneath it, and the keyboard in the document."""
        program = self.start([OPTIONS.program], env={"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY": None})
        window = program.wait_for_window()
        driver.wait_maximised(window)
        Role = self.pyatspi
        app = driver.wait_until("the program on the AT-SPI bus",
                                lambda: program.check_running() and self.application(program.pid))
        frame = next(child for child in app if child is not None and child.name == driver.TITLE)

        def found(test):
            return [a for a in walk(frame) if test(a)]

        link = driver.wait_until("the link to the document", lambda: found(
            lambda a: a.getRoleName() == "link" and a.name == "The keepers' notes"))[0]
        x, y, width, height = link.queryComponent().getExtents(Role.DESKTOP_COORDS)
        driver.activate(window)
        driver.click_at(x + width // 2, y + height // 2)
        try:
            region = driver.wait_until("page 1 as a region", lambda: program.check_running() and found(
                lambda a: a.name == "Page 1 of 2" and a.getRoleName() in ("landmark", "region", "section")))[0]
            words = driver.wait_until("page 1's words", lambda: " ".join(
                a.name or "" for a in walk(region)) if "Lighthouse keepers" in " ".join(a.name or "" for a in walk(region)) else None)
        except driver.Failure as failure:
            raise driver.Failure(f"{failure}\n{self.described(frame)}") from None
        self.assertIn("Their logs, year by year", words)
        viewer = found(lambda a: a.name == "keepers.pdf" and a.getRoleName() in ("document frame", "document web"))
        self.assertTrue(viewer, self.described(frame))
        focused = driver.wait_until("the keyboard in the document", lambda: found(
            lambda a: a.getState().contains(Role.STATE_FOCUSED) and a.name == "keepers.pdf"))
        self.assertTrue(focused)
        self.assertEqual([a for a in found(lambda a: a.getState().contains(Role.STATE_FOCUSED)) if not a.name
                          and a.getRoleName() not in ("frame", "panel", "filler")], [], "nothing unnamed has the keyboard")

        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(30), 0, "exit code 30 s after the close request (None: still running)")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    driver.add_loopback_options(parser)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
