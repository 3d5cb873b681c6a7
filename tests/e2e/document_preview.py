#!/usr/bin/env python3
"""The real program, driven as a user would: each office document clicked on
a results page is saved to Downloads and shown in place in the engine's PDF
viewer, reading what the document says, every kind by the one LibreOffice
kept warm, which starts at the first click and not before; one that cannot
be read is only saved; a slow conversion ends, its whole process group with
it, when the user searches again; LibreOffice killed in the middle of a
document leaves that one unpreviewed and the next previews; and once the
window is closed nothing of the conversions is left in the temporary folder,
nor any of their processes."""

import argparse
import filecmp
import os
import signal
import tempfile
import unittest
from pathlib import Path

import preview_driver as preview
import program_driver as driver
from loopback_site import LoopbackSite

OPTIONS = None
PORT_WAIT = 300


class DocumentPreview(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="quillora-preview-e2e.")
        cls.site = LoopbackSite(OPTIONS.port, pages=preview.pages(), wait_for_port=PORT_WAIT)

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        cls.scratch.cleanup()

    def start_program(self):
        tmpdir = tempfile.mkdtemp(prefix="tmp.", dir=self.scratch.name)
        program = self.start([OPTIONS.program], env={"TMPDIR": tmpdir})
        window = program.wait_for_window()
        driver.wait_maximised(window)
        driver.activate(window)
        driver.wait_until("the list of documents", lambda: preview.links_on_screen(window))
        return program, window, tmpdir

    def search_again(self, window, keywords="again"):
        driver.activate(window)
        driver.xdotool("key", "--clearmodifiers", "ctrl+l")
        driver.xdotool("type", "--delay", "20", keywords)
        driver.xdotool("key", "Return")

    def close_and_check_nothing_left(self, program, window, tmpdir):
        driver.close_window(window)
        self.assertEqual(program.wait_for_exit(60), 0, program.output())
        left = sorted(str(p.relative_to(tmpdir)) for p in Path(tmpdir).rglob("*"))
        self.assertEqual([p for p in left if p.startswith("quillora-preview")], [], "left in the temporary folder")

    def wait_for_no_helper(self, program):
        driver.wait_until("the converter's helper to end", lambda: preview.converter_helpers(program) == [])

    def test_each_document_is_saved_and_previewed(self):
        program, window, tmpdir = self.start_program()
        # Nothing of the converter runs before a document is clicked (the
        # start page is no results page for office documents).
        self.assertEqual(preview.converter_helpers(program), [])
        downloads = Path(program.home) / "Downloads"
        helpers = set()
        for name, phrase in preview.DOCUMENTS:
            with self.subTest(document=name):
                made = len(preview.converted_pdfs(tmpdir))
                inbox = preview.converter_inbox(tmpdir)
                preview.click_document(window, name)
                driver.wait_until(f"{name} in Downloads", lambda: (downloads / name).is_file())
                driver.wait_until(f"{name} saved whole",
                                  lambda: filecmp.cmp(downloads / name, preview.FIXTURES / name, shallow=False))
                if phrase is None:
                    # Nothing is shown in its place once LibreOffice is done
                    # with it: the list stays.
                    driver.wait_until(f"the converter to be done with {name}",
                                      lambda: preview.conversion_done_since(tmpdir, inbox))
                    self.assertEqual(len(preview.converted_pdfs(tmpdir)), made)
                    self.assertTrue(preview.links_on_screen(window))
                    continue
                preview.wait_for_preview_on_screen(window)
                pdfs = preview.converted_pdfs(tmpdir)
                self.assertEqual(len(pdfs), made + 1)
                self.assertIn(phrase, preview.pdf_text(pdfs[-1]))
                helpers.update(preview.converter_helpers(program))
                self.search_again(window)
                driver.wait_until("the list of documents again", lambda: preview.links_on_screen(window))
        # One warm helper converted every kind: a spreadsheet, a
        # presentation, a text document and an RTF.
        self.assertEqual(len(helpers), 1, helpers)
        self.close_and_check_nothing_left(program, window, tmpdir)
        self.assertEqual(preview.converter_helpers(program), [])

    def test_a_new_search_ends_a_slow_conversion(self):
        program, window, tmpdir = self.start_program()
        preview.click_document(window, preview.LONG)
        driver.wait_until("the conversion to run", lambda: preview.converting(tmpdir) and preview.converter_helpers(program))
        self.search_again(window)
        self.wait_for_no_helper(program)
        # The program lets the document go once it has seen the helper end.
        driver.wait_until("the document to be let go", lambda: not preview.converting(tmpdir))
        self.assertTrue(program.running())
        self.close_and_check_nothing_left(program, window, tmpdir)

    def test_killed_in_the_middle_the_next_document_previews(self):
        program, window, tmpdir = self.start_program()
        preview.click_document(window, preview.LONG)
        driver.wait_until("the conversion to run", lambda: preview.converting(tmpdir) and preview.converter_helpers(program))
        [killed] = preview.converter_helpers(program)
        os.kill(killed, signal.SIGKILL)
        self.wait_for_no_helper(program)
        driver.wait_until("the conversion given up", lambda: not preview.converting(tmpdir))
        self.assertEqual(preview.converted_pdfs(tmpdir), [])
        self.assertTrue(preview.links_on_screen(window))

        preview.click_document(window, "slide.pptx")
        preview.wait_for_preview_on_screen(window)
        [pdf] = preview.converted_pdfs(tmpdir)
        self.assertIn("Lighthouse keepers slide", preview.pdf_text(pdf))
        self.assertNotIn(killed, preview.converter_helpers(program))
        self.close_and_check_nothing_left(program, window, tmpdir)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    driver.add_loopback_options(parser)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
