#!/usr/bin/env python3
"""Checks the desktop entry or the AppStream metainfo: the validator finds no
issue at all (warnings and hints included), and the names in the file agree
with the program, its icon, its version and each other."""

import argparse
import configparser
import os
import subprocess
import sys
import urllib.parse
import xml.etree.ElementTree as ET

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def validate(command):
    run = subprocess.run(command, capture_output=True, text=True)
    report = (run.stdout + run.stderr).strip()
    check(run.returncode == 0, f"{command[0]} failed (exit {run.returncode}):\n{report}")
    return report


def check_desktop(args):
    report = validate(["desktop-file-validate", args.desktop])
    check(report == "", f"desktop-file-validate reports:\n{report}")
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    entry.read(args.desktop, encoding="utf-8")
    if not check(entry.has_section("Desktop Entry"), "no [Desktop Entry] group"):
        return
    keys = entry["Desktop Entry"]
    check(keys.get("Type") == "Application", f"Type={keys.get('Type')}")
    check(keys.get("Name") == "Quillora", f"Name={keys.get('Name')}")
    # Started from the menu with no file or address: the program takes no arguments.
    check(keys.get("Exec") == args.program, f"Exec={keys.get('Exec')}, not {args.program}")
    check(keys.get("Icon") == args.icon, f"Icon={keys.get('Icon')}, not the installed icon {args.icon}")
    wm_class = keys.get("StartupWMClass")
    if wm_class is not None:
        check(wm_class == args.program, f"StartupWMClass={wm_class}, not {args.program}")
    categories = keys.get("Categories", "").rstrip(";").split(";")
    # It finds documents; it is not a general web browser.
    check("Office" in categories, f"Categories={keys.get('Categories')} lacks Office")
    check("WebBrowser" not in categories, f"Categories={keys.get('Categories')} has WebBrowser")
    # Software centres and window managers match the entry to the program by this name.
    check(os.path.basename(args.desktop) == args.component + ".desktop",
          f"desktop file {os.path.basename(args.desktop)} is not named after the component {args.component}")


def check_metainfo(args):
    report = validate(["appstreamcli", "validate", "--no-net", "--pedantic", "--strict", args.metainfo])
    issues = [line for line in report.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    check(not issues, "appstreamcli reports:\n" + "\n".join(issues))
    root = ET.parse(args.metainfo).getroot()
    check(root.tag == "component" and root.get("type") == "desktop-application",
          f"root is <{root.tag} type={root.get('type')}>")
    cid = root.findtext("id", "")
    check(os.path.basename(args.metainfo) == cid + ".metainfo.xml",
          f"file name {os.path.basename(args.metainfo)} does not match id {cid}")
    launchables = [l.text for l in root.findall("launchable") if l.get("type") == "desktop-id"]
    desktop_id = os.path.basename(args.desktop)
    check(launchables == [desktop_id], f"launchables {launchables}, not [{desktop_id}]")
    binaries = [b.text for b in root.findall("provides/binary")]
    check(binaries == [args.program], f"provides binaries {binaries}, not [{args.program}]")
    releases = root.findall("releases/release")
    check([r.get("version") for r in releases[:1]] == [args.version],
          f"newest release {[r.get('version') for r in releases[:1]]}, not the program's {args.version}")
    check(releases[:1] and releases[0].find("description/p") is not None,
          "the newest release has no release notes")
    categories = [c.text for c in root.findall("categories/category")]
    check("Office" in categories and "Utility" in categories and "WebBrowser" not in categories,
          f"categories {categories}, not with office and utility programs")

    urls = {u.get("type"): u.text for u in root.findall("url")}
    check(urls.get("homepage") == f"https://{args.home_host}/", f"homepage {urls.get('homepage')}")
    check(urls.get("bugtracker") == f"https://{args.home_host}/support", f"bug tracker {urls.get('bugtracker')}")
    # The donation address itself is compared with the program's by a unit test.
    check((urls.get("donation") or "").startswith("https://"), f"donation {urls.get('donation')}")

    # The screenshot is one the search site carries.
    images = [i.text or "" for i in root.findall("screenshots/screenshot/image")]
    if check(len(images) == 1, f"screenshot images {images}, not one"):
        path = urllib.parse.urlsplit(images[0]).path.lstrip("/")
        check(os.path.isfile(os.path.join(args.site, path)), f"the site has no {path} for the screenshot {images[0]}")

    # Results come from the open web, so an empty rating (suitable for all ages) would be wrong.
    rating = root.find("content_rating")
    attributes = {} if rating is None else {a.get("id"): a.text for a in rating.findall("content_attribute")}
    check(rating is not None and rating.get("type") == "oars-1.1", "no OARS 1.1 content rating")
    for attribute in ("sex-nudity", "violence-realistic", "social-chat"):
        check(attributes.get(attribute) == "intense", f"content rating {attribute}={attributes.get(attribute)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["desktop", "metainfo"])
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--metainfo")
    parser.add_argument("--program", required=True)
    parser.add_argument("--icon", default="quillora")
    parser.add_argument("--version")
    parser.add_argument("--component", default="io.github.corvinte.quillora")
    parser.add_argument("--home-host")
    parser.add_argument("--site")
    args = parser.parse_args()
    if args.what == "desktop":
        check_desktop(args)
    else:
        check_metainfo(args)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"ok: {args.what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
