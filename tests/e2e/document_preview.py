#!/usr/bin/env python3
"""The real program, driven as a user would: each office document clicked on
a results page is saved to Downloads and shown in place in the engine's PDF
viewer, reading what the document says; one that cannot be read is only
saved; a slow conversion ends, its whole process group with it, when the user
searches again; and once the window is closed nothing of the conversions is
left in the temporary folder, nor any of their processes.

One program run converts all the documents, so LibreOffice's slow first
start is paid once."""

import argparse
import filecmp
import os
import tempfile
import time
import unittest
from pathlib import Path

import preview_driver as preview
import program_driver as driver
from loopback_site import LoopbackSite

OPTIONS = None
PORT_WAIT = 300


def processes_with(marker):
    count = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if marker in Path(f"/proc/{entry}/cmdline").read_bytes():
                    count += 1
            except OSError:
                pass
    return count


# The stand-in LibreOffice's sleeps, numbered with this test's process id so
# that another run of it on the machine at the same time never counts here.
SLEEPS = [f"{seconds}.{os.getpid()}" for seconds in (305, 306)]


def slow_processes():
    return sum(processes_with(sleep.encode() + b"\0") for sleep in SLEEPS)


class DocumentPreview(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="quillora-preview-e2e.")
        cls.site = LoopbackSite(OPTIONS.port, pages=preview.pages(), wait_for_port=PORT_WAIT)

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        cls.scratch.cleanup()

    def start_program(self, path_first=None):
        tmpdir = tempfile.mkdtemp(prefix="tmp.", dir=self.scratch.name)
        program = self.start([OPTIONS.program], env={"TMPDIR": tmpdir}, path_first=path_first)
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

    def test_each_document_is_saved_and_previewed(self):
        program, window, tmpdir = self.start_program()
        downloads = Path(program.home) / "Downloads"
        for name, phrase in preview.DOCUMENTS:
            with self.subTest(document=name):
                made = len(preview.converted_pdfs(tmpdir))
                preview.click_document(window, name)
                driver.wait_until(f"{name} in Downloads", lambda: (downloads / name).is_file())
                driver.wait_until(f"{name} saved whole",
                                  lambda: filecmp.cmp(downloads / name, preview.FIXTURES / name, shallow=False))
                if phrase is None:
                    # Nothing is shown in its place: the list stays.
                    time.sleep(10)
                    self.assertEqual(len(preview.converted_pdfs(tmpdir)), made)
                    self.assertTrue(preview.links_on_screen(window))
                    continue
                preview.wait_for_preview_on_screen(window)
                pdfs = preview.converted_pdfs(tmpdir)
                self.assertEqual(len(pdfs), made + 1)
                self.assertIn(phrase, preview.pdf_text(pdfs[-1]))
                self.search_again(window)
                driver.wait_until("the list of documents again", lambda: preview.links_on_screen(window))
        self.close_and_check_nothing_left(program, window, tmpdir)

    def test_a_new_search_ends_a_slow_conversion(self):
        # A stand-in LibreOffice that never finishes, with a child that
        # outlives its launcher as soffice's does.
        office = Path(self.scratch.name) / "slow-office" / "program"
        office.mkdir(parents=True, exist_ok=True)
        (office / "soffice").write_text(f"#!/bin/sh\n(sleep {SLEEPS[0]} & wait) &\nexec sleep {SLEEPS[1]}\n")
        (office / "soffice").chmod(0o755)
        program, window, tmpdir = self.start_program(path_first=office)
        preview.click_document(window, "report.docx")
        driver.wait_until("the conversion to run",
                          lambda: slow_processes() == 2)
        self.search_again(window)
        driver.wait_until("the conversion's processes to end",
                          lambda: slow_processes() == 0)
        self.assertTrue(program.running())
        self.close_and_check_nothing_left(program, window, tmpdir)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    driver.add_loopback_options(parser)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
