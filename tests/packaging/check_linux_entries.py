#!/usr/bin/env python3
"""Checks the desktop entry or the AppStream metainfo: the validator finds no
issue at all (warnings and hints included), and the names in the file agree
with the program, its icon, its version and each other."""

import argparse
import configparser
import os
import subprocess
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

OPTIONS = None


def validate(command):
    run = subprocess.run(command, capture_output=True, text=True)
    report = (run.stdout + run.stderr).strip()
    if run.returncode != 0:
        raise AssertionError(f"{command[0]} failed (exit {run.returncode}):\n{report}")
    return report


class DesktopEntry(unittest.TestCase):
    def test_validator_reports_nothing(self):
        self.assertEqual(validate(["desktop-file-validate", OPTIONS.desktop]), "", "desktop-file-validate reports")

    def test_names_agree_with_the_program(self):
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str
        entry.read(OPTIONS.desktop, encoding="utf-8")
        self.assertTrue(entry.has_section("Desktop Entry"), "no [Desktop Entry] group")
        keys = entry["Desktop Entry"]
        self.assertEqual(keys.get("Type"), "Application", "Type")
        self.assertEqual(keys.get("Name"), "Quillora", "Name")
        # Started from the menu with no file or address: the program takes no arguments.
        self.assertEqual(keys.get("Exec"), OPTIONS.program, "Exec")
        self.assertEqual(keys.get("Icon"), OPTIONS.icon, "Icon, the installed icon's name")
        wm_class = keys.get("StartupWMClass")
        if wm_class is not None:
            self.assertEqual(wm_class, OPTIONS.program, "StartupWMClass")
        categories = keys.get("Categories", "").rstrip(";").split(";")
        # It finds documents; it is not a general web browser.
        self.assertIn("Office", categories, "Categories")
        self.assertNotIn("WebBrowser", categories, "Categories")

    def test_named_after_the_component(self):
        # Software centres and window managers match the entry to the program by this name.
        self.assertEqual(os.path.basename(OPTIONS.desktop), OPTIONS.component + ".desktop", "desktop file name")


class Metainfo(unittest.TestCase):
    def test_validator_reports_nothing(self):
        report = validate(["appstreamcli", "validate", "--no-net", "--pedantic", "--strict", OPTIONS.metainfo])
        issues = [line for line in report.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
        self.assertEqual(issues, [], "appstreamcli reports")

    def test_names_agree_with_the_program_and_the_desktop_entry(self):
        root = ET.parse(OPTIONS.metainfo).getroot()
        self.assertEqual((root.tag, root.get("type")), ("component", "desktop-application"), "root element")
        cid = root.findtext("id", "")
        self.assertEqual(os.path.basename(OPTIONS.metainfo), cid + ".metainfo.xml", "file name after the id")
        launchables = [l.text for l in root.findall("launchable") if l.get("type") == "desktop-id"]
        self.assertEqual(launchables, [os.path.basename(OPTIONS.desktop)], "launchables")
        binaries = [b.text for b in root.findall("provides/binary")]
        self.assertEqual(binaries, [OPTIONS.program], "provided binaries")

    def test_newest_release_is_the_programs_with_its_notes(self):
        releases = ET.parse(OPTIONS.metainfo).getroot().findall("releases/release")
        self.assertEqual([r.get("version") for r in releases[:1]], [OPTIONS.version], "newest release, the program's version")
        self.assertIsNotNone(releases[0].find("description/p"), "the newest release has no release notes")

    def test_filed_with_office_and_utility_programs(self):
        categories = [c.text for c in ET.parse(OPTIONS.metainfo).getroot().findall("categories/category")]
        self.assertIn("Office", categories, "categories")
        self.assertIn("Utility", categories, "categories")
        self.assertNotIn("WebBrowser", categories, "categories")

    def test_addresses(self):
        root = ET.parse(OPTIONS.metainfo).getroot()
        urls = {u.get("type"): u.text for u in root.findall("url")}
        self.assertEqual(urls.get("homepage"), f"https://{OPTIONS.home_host}/", "homepage")
        self.assertEqual(urls.get("bugtracker"), f"https://{OPTIONS.home_host}/support", "bug tracker")
        # The donation address itself is compared with the program's by a unit test.
        self.assertTrue((urls.get("donation") or "").startswith("https://"), f"donation {urls.get('donation')}")

    def test_screenshot_is_one_the_search_site_carries(self):
        images = [i.text or "" for i in ET.parse(OPTIONS.metainfo).getroot().findall("screenshots/screenshot/image")]
        self.assertEqual(len(images), 1, f"screenshot images {images}, not one")
        path = urllib.parse.urlsplit(images[0]).path.lstrip("/")
        self.assertTrue(os.path.isfile(os.path.join(OPTIONS.site, path)),
                        f"the site has no {path} for the screenshot {images[0]}")

    def test_content_rating(self):
        # Results come from the open web, so an empty rating (suitable for all ages) would be wrong.
        rating = ET.parse(OPTIONS.metainfo).getroot().find("content_rating")
        self.assertIsNotNone(rating, "no content rating")
        self.assertEqual(rating.get("type"), "oars-1.1", "content rating type")
        attributes = {a.get("id"): a.text for a in rating.findall("content_attribute")}
        for attribute in ("sex-nudity", "violence-realistic", "social-chat"):
            with self.subTest(attribute=attribute):
                self.assertEqual(attributes.get(attribute), "intense", f"content rating {attribute}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=["desktop", "metainfo"])
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--metainfo")
    parser.add_argument("--program", required=True)
    parser.add_argument("--icon", default="quillora")
    parser.add_argument("--version")
    parser.add_argument("--component", default="io.github.corvinte.quillora")
    parser.add_argument("--home-host")
    parser.add_argument("--site")
    OPTIONS, rest = parser.parse_known_args()
    suite = {"desktop": DesktopEntry, "metainfo": Metainfo}[OPTIONS.what]
    unittest.main(argv=[sys.argv[0], *rest], defaultTest=suite.__name__, verbosity=2)
