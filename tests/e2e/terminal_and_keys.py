#!/usr/bin/env python3
"""The real program, started as a user would from a terminal, against a local
site: it writes nothing there but, as root, its own line about the engine's
sandbox, unless QT_LOGGING_RULES asks for the engine's messages; the keyboard
is in the keyword box when the window opens, with the placeholder selected,
and Ctrl+L, Alt+D and F6 bring it back there from the page."""

import argparse
import os
import tempfile
import unittest
import urllib.parse

import preview_driver as preview
import program_driver as driver
from loopback_site import LoopbackSite
from pdf_fixture import text_pdf

OPTIONS = None
PORT_WAIT = 300
ROOT_LINE = "quillora: running as root, so the browser engine's sandbox is off"
START_LINE = "GET /search/quillora.html HTTP/1.1"
# What the engine's own PDF viewer wrote for every document it showed; the
# program's viewer writes neither.
VIEWER_LINES = ("--expose_wasm", "Message 4 rejected")
DOCUMENT_LINK = ("<!doctype html><title>Results</title><body style=\"margin:0\"><a href=\"/files/notes.pdf\" "
                 "style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">notes</a>")


class Base(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = LoopbackSite(OPTIONS.port, root=OPTIONS.site, wait_for_port=PORT_WAIT)

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()

    def start_program(self, env=None):
        """Starts it as from a desktop session's terminal, where the session
        has a runtime folder, and waits for its window and its start page."""
        runtime = tempfile.mkdtemp(prefix="quillora-runtime.")
        os.chmod(runtime, 0o700)
        self.addCleanup(os.rmdir, runtime)
        variables = {"XDG_RUNTIME_DIR": runtime, "QT_LOGGING_RULES": None, "QT_MESSAGE_PATTERN": None,
                     "QT_XCB_GL_INTEGRATION": None}
        variables.update(env or {})
        seen = self.site.mark()
        program = self.start([OPTIONS.program], env=variables)
        driver.wait_until("the start page request",
                          lambda: program.check_running() and START_LINE in self.site.lines(seen))
        window = program.wait_for_window()
        driver.wait_maximised(window)
        return program, window

    def close(self, program, window):
        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(30), 0, "exit code 30 s after the close request (None: still running)")

    def results_query(self, since):
        """The search text of the first results request from `since` on."""
        found = self.site.wait_for(since, lambda path: path.startswith("/search/quilloraresult.html?"), driver.WAIT)
        self.assertIsNotNone(found, "no results request reached the site")
        query = found[1].path.split("?", 1)[1]
        fields = dict(pair.split("=", 1) for pair in query.split("&"))
        return urllib.parse.unquote_plus(fields["q"])


class QuietTerminal(Base):
    def expected_lines(self):
        return [ROOT_LINE] if os.geteuid() == 0 else []

    def test_a_normal_run_prints_only_its_own_line(self):
        program, window = self.start_program()
        # A search whose results page reports what it shows: the engine has
        # started, rendered and navigated by then.
        driver.activate(window)
        since = self.site.mark()
        driver.xdotool("type", "--delay", "30", "quiet")
        driver.xdotool("key", "Return")
        self.assertIsNotNone(self.site.wait_for(since, lambda path: path.startswith("/shown?"), driver.WAIT),
                             "the results page did not report what it shows")
        self.close(program, window)
        lines = [line for line in program.output().splitlines() if line.strip()]
        self.assertEqual(lines, self.expected_lines(), program.output())

    def test_logging_rules_of_the_user_still_apply(self):
        program, window = self.start_program({"QT_LOGGING_RULES": "qt.webenginecontext.info=true"})
        self.close(program, window)
        self.assertIn("qt.webenginecontext:", program.output())


def has_graphics_device():
    return any(name.startswith(("renderD", "card")) for name in
               (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []))


# What Mesa brings into a process that makes OpenGL contexts on X11.
MESA_LIBRARIES = ("libGLX_mesa", "libEGL_mesa", "libLLVM", "swrast_dri", "libgallium")


def mapped_mesa(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({name for line in maps for name in MESA_LIBRARIES if name in line})


@unittest.skipIf(has_graphics_device(), "drawn with the graphics device here, where OpenGL is used")
class QuietDocuments(Base):
    """A document shown from a link adds nothing to the terminal."""

    @classmethod
    def setUpClass(cls):
        cls.site = LoopbackSite(OPTIONS.port, root=OPTIONS.site, wait_for_port=PORT_WAIT, pages={
            "/search/quilloraresult.html": DOCUMENT_LINK,
            "/files/notes.pdf": ("application/pdf", text_pdf([["Notes for the terminal"]])),
        })

    def test_a_document_shown_prints_nothing(self):
        program, window = self.start_program()
        driver.activate(window)
        since = self.site.mark()
        driver.xdotool("type", "--delay", "30", "notes")
        driver.xdotool("key", "Return")
        self.assertIsNotNone(self.site.wait_for(since, lambda path: path.startswith("/search/quilloraresult.html?"),
                                                driver.WAIT))
        driver.wait_until("the link on the screen", lambda: preview.links_on_screen(window))
        x, top, width, height = preview.page_area(window)
        driver.click_at(x + width // 2, top + height // 2)
        preview.wait_for_preview_on_screen(window)
        self.close(program, window)
        for line in VIEWER_LINES:
            self.assertNotIn(line, program.output())
        lines = [line for line in program.output().splitlines() if line.strip()]
        self.assertEqual(lines, [ROOT_LINE] if os.geteuid() == 0 else [], program.output())


class DrawnInSoftware(Base):
    def test_opengl_is_never_loaded_and_its_refusals_stay_askable(self):
        program, window = self.start_program({"QT_LOGGING_RULES": "quillora.engine.opengl.warning=true"})
        self.assertEqual(mapped_mesa(program.pid), [])
        self.close(program, window)
        output = program.output()
        self.assertIn("Cannot create platform OpenGL context", output)
        self.assertIn("No suitable graphics backend found", output)

    def test_a_users_choice_of_opengl_is_kept(self):
        program, window = self.start_program({"QT_XCB_GL_INTEGRATION": "xcb_glx"})
        self.assertNotEqual(mapped_mesa(program.pid), [])
        self.close(program, window)


class KeywordBoxKeys(Base):
    def test_typing_at_once_replaces_the_placeholder(self):
        program, window = self.start_program()
        driver.activate(window)
        since = self.site.mark()
        driver.xdotool("type", "--delay", "30", "eigenvalues")
        driver.xdotool("key", "Return")
        self.assertEqual(self.results_query(since), "eigenvalues filetype:pdf")
        self.close(program, window)

    def test_keys_from_the_page_go_to_the_keyword_box(self):
        program, window = self.start_program()
        driver.activate(window)
        since = self.site.mark()
        driver.xdotool("type", "--delay", "30", "matrix")
        driver.xdotool("key", "Return")
        self.assertEqual(self.results_query(since), "matrix filetype:pdf")
        # After a search the keyboard is in the page.
        for key, words in (("ctrl+l", "rank"), ("alt+d", "trace"), ("F6", "kernel")):
            with self.subTest(key):
                since = self.site.mark()
                driver.xdotool("key", "--clearmodifiers", key)
                driver.xdotool("type", "--delay", "30", words)
                driver.xdotool("key", "Return")
                self.assertEqual(self.results_query(since), words + " filetype:pdf")
        self.close(program, window)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    driver.add_loopback_options(parser)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
