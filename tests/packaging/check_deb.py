#!/usr/bin/env python3
"""Builds the Debian package with CPack into a temporary folder, checks its
control fields and contents, has lintian check it as Debian checks its own,
then unpacks it (never installs it): the program must be hardened, the
copyright and changelog made from the metainfo, and the unpacked program,
started on the current display, must show its window with the program's icon
and close on Alt+F4 with exit code 0. The same build tree's `cmake --install`
must install the same documents."""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import program_driver as driver  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
OPTIONS = None
HERE = os.path.dirname(os.path.abspath(__file__))
METAINFO = "usr/share/metainfo/io.github.corvinte.quillora.metainfo.xml"
DOCUMENTS = ("usr/share/man/man1/quillora.1.gz", "usr/share/doc/quillora/copyright",
             "usr/share/doc/quillora/changelog.gz")
# Lintian's notes that may stay: the program calls only functions glibc cannot
# check (memcpy, read), so no fortified one is found although the build asks
# for them.
ACCEPTED_LINTIAN_TAGS = {"hardening-no-fortify-functions"}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def read_net_wm_icon(window):
    """The images in the window's _NET_WM_ICON: {(width, height): [ARGB, ...]},
    once it has one."""
    out = run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"]).stdout
    if "=" not in out:
        return None
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    images = {}
    i = 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        images[(w, h)] = values[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return images


def relations(field):
    """A Depends or Recommends field as [[alternative package, ...], ...]."""
    return [[a.strip().split(" ")[0] for a in r.split("|")] for r in field.split(",") if r.strip()]


def deb822(text):
    """The paragraphs of a Debian control-style file: [{field: value}], a
    value's continuation lines joined to it with their line feeds."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = {}
        name = None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line.strip()
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def words(text):
    return " ".join(text.split())


def gzip_header(path):
    """(mtime, has a file name) of a gzip file's header."""
    with open(path, "rb") as f:
        head = f.read(10)
    return int.from_bytes(head[4:8], "little"), bool(head[3] & 0x08)


def png_rgba(path):
    result = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], capture_output=True)
    return result.stdout if result.returncode == 0 else b""


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quillora-deb.")
        folder = os.path.join(cls.work, "package")
        result = run(["cpack", "--config", OPTIONS.cpack_config, "-G", "DEB", "-B", folder])
        debs = [f for f in os.listdir(folder) if f.endswith(".deb")] if os.path.isdir(folder) else []
        if result.returncode != 0 or len(debs) != 1:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError(f"cpack failed or made {debs}:\n{result.stdout}{result.stderr}")
        cls.deb = os.path.join(folder, debs[0])
        cls.root = os.path.join(cls.work, "root")
        unpacked = run(["dpkg-deb", "-x", cls.deb, cls.root])
        if unpacked.returncode != 0:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError(f"dpkg-deb -x failed: {unpacked.stderr}")
        cls.metainfo = ElementTree.parse(os.path.join(cls.root, METAINFO)).getroot()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_control_fields(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Recommends",
                     "Description"):
            fields[name] = run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()
        self.assertEqual(fields["Package"], "quillora", "Package")
        self.assertEqual(fields["Version"], OPTIONS.version, "Version")
        self.assertNotEqual(fields["Architecture"], "", "Architecture")
        self.assertEqual(fields["Section"], "web", "Section")
        self.assertRegex(fields["Maintainer"], "<.*>", "Maintainer")
        self.assertNotEqual(fields["Description"], "", "Description")
        # The long description is the metainfo's, every paragraph and item of it.
        summary, _, long = run(["dpkg-deb", "--field", self.deb, "Description"]).stdout.partition("\n")
        self.assertEqual(summary.strip(), self.metainfo.findtext("summary"), "the summary, the metainfo's")
        described = words(re.sub(r"(?m)^ (\.|- )?", " ", long))
        for element in self.metainfo.find("description").iter():
            if element.tag in ("p", "li"):
                with self.subTest(description=element.tag):
                    self.assertIn(words("".join(element.itertext())), described)
        depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",") if d.strip()}
        # Found by dpkg-shlibdeps from what the program links, and the helper process it starts.
        for package in ("libqt6webenginewidgets6", "libqt6widgets6", "libstdc++6", "libqt6webenginecore6-bin"):
            with self.subTest(depends=package):
                self.assertIn(package, depends, f"Depends: {fields['Depends']}")
        info = run(["dpkg-deb", "--info", self.deb])
        self.assertEqual(info.returncode, 0, f"dpkg-deb --info failed: {info.stderr}")
        recommends = {a for r in relations(fields["Recommends"]) for a in r}
        # The dark look needs Qt's GTK theme; previews need LibreOffice and bubblewrap.
        for package in ("qt6-gtk-platformtheme", "bubblewrap"):
            with self.subTest(recommends=package):
                self.assertIn(package, recommends, f"Recommends: {fields['Recommends']}")
        self.assertTrue(any(p.startswith("libreoffice-") for p in recommends), f"Recommends: {fields['Recommends']}")
        # Every relation can be met from the archive this machine installs from.
        for field in ("Depends", "Recommends"):
            for alternatives in relations(fields[field]):
                with self.subTest(field=field, relation=" | ".join(alternatives)):
                    known = [a for a in alternatives
                             if run(["apt-cache", "show", "--no-all-versions", a]).returncode == 0]
                    self.assertNotEqual(known, [], f"no package of {alternatives} is known to apt")

    def test_contents(self):
        result = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(result.returncode, 0, f"dpkg-deb --contents failed: {result.stderr}")
        files = set()
        for line in result.stdout.splitlines():
            parts = line.split(None, 5)
            if len(parts) == 6 and not parts[0].startswith("d"):
                files.add(parts[5].removeprefix("./").split(" -> ")[0])
        required = {
            "usr/bin/quillora",
            # the document converter's own process, started by the program
            "usr/lib/quillora/quillora-preview-helper",
            "usr/share/applications/io.github.corvinte.quillora.desktop",
            "usr/share/metainfo/io.github.corvinte.quillora.metainfo.xml",
            "usr/share/icons/hicolor/scalable/apps/quillora.svg",
        } | {f"usr/share/icons/hicolor/{s}x{s}/apps/quillora.png" for s in ICON_SIZES} | set(DOCUMENTS)
        self.assertEqual(sorted(required - files), [], "missing from the package")
        programs = sorted(f for f in files if f.startswith("usr/bin/"))
        self.assertEqual(programs, ["usr/bin/quillora"], "programs in the package: just the user's")

    def test_lintian_finds_nothing_to_fix(self):
        # Told to fail on nothing, lintian ends with 0 unless it could not do its work.
        result = run(["lintian", "--fail-on", "none", "--display-info", "--no-tag-display-limit", self.deb])
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EWI]: ", line)]
        found = [t for t in tags if t.split(" ", 3)[2] not in ACCEPTED_LINTIAN_TAGS]
        self.assertEqual(found, [], f"lintian:\n{result.stdout}{result.stderr}")
        self.assertEqual(result.returncode, 0, f"lintian could not check the package:\n{result.stderr}")

    def test_installed_program_is_hardened(self):
        for installed in ("usr/bin/quillora", "usr/lib/quillora/quillora-preview-helper"):
            with self.subTest(program=installed):
                program = os.path.join(self.root, installed)
                result = run([sys.executable, os.path.join(HERE, "check_hardening.py"), "--any-functions", program])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                sections = run(["readelf", "--section-headers", "--wide", program]).stdout
                self.assertNotRegex(sections, r"\s\.comment\s", "the compilers' .comment section, stripped")

    def test_copyright_is_machine_readable_and_names_the_metainfo_licences(self):
        with open(os.path.join(self.root, "usr/share/doc/quillora/copyright"), encoding="utf-8") as f:
            paragraphs = deb822(f.read())
        header, rest = paragraphs[0], paragraphs[1:]
        self.assertEqual(header.get("Format"), "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(header.get("Upstream-Name"), "Quillora")
        files = {p["Files"]: p for p in rest if "Files" in p}
        self.assertIn("*", files, "a Files: * paragraph")
        with_text = {p["License"].split("\n")[0] for p in rest if "\n" in p.get("License", "")}
        for pattern, paragraph in files.items():
            with self.subTest(files=pattern):
                self.assertNotEqual(paragraph.get("Copyright", ""), "", "Copyright")
                name = paragraph.get("License", "").split("\n")[0]
                self.assertIn(name, with_text, "a licence named in Files has its text somewhere")
        self.assertEqual(files["*"]["License"].split("\n")[0], self.metainfo.findtext("project_license"),
                         "the program's licence, as the metainfo names it")
        metainfo_files = [p for f, p in files.items() if "metainfo" in f]
        self.assertEqual([p["License"].split("\n")[0] for p in metainfo_files],
                         [self.metainfo.findtext("metadata_license")], "the metainfo's own licence")

    def test_changelog_is_the_metainfo_release_notes(self):
        path = os.path.join(self.root, "usr/share/doc/quillora/changelog.gz")
        self.assertEqual(gzip_header(path), (0, False), "gzip -n: no time or name in the header")
        with gzip.open(path, "rt", encoding="utf-8") as f:
            text = f.read()
        releases = self.metainfo.findall("releases/release")
        self.assertNotEqual(releases, [], "releases in the metainfo")
        entries = re.split(r"\n(?=\S)", text.strip())
        entries = [e for e in entries if not e.startswith(" -- ")]
        self.assertEqual(len(entries), len(releases), f"one entry per release:\n{text}")
        for release, entry in zip(releases, entries):
            version = release.get("version")
            with self.subTest(release=version):
                parsed = run(["dpkg-parsechangelog", "-l", "-", "--offset", str(releases.index(release)),
                              "--count", "1"], input=text)
                self.assertEqual(parsed.returncode, 0, parsed.stderr)
                fields = deb822(parsed.stdout)[0]
                self.assertEqual(fields["Source"], "quillora")
                self.assertEqual(fields["Version"], version)
                self.assertEqual(run(["date", "-u", "-d", fields["Date"], "+%F"]).stdout.strip(), release.get("date"))
                notes = [words("".join(e.itertext())) for e in release.iter() if e.tag in ("p", "li")]
                changes = words(re.sub(r"(^|\s)[*-](?=\s)", " ", fields["Changes"].replace("\n.\n", "\n")))
                for note in notes:
                    self.assertIn(note, changes, "a release note in the changelog")
        first = deb822(run(["dpkg-parsechangelog", "-l", "-"], input=text).stdout)[0]
        self.assertEqual(first["Version"], OPTIONS.version, "the newest entry is this version")

    def test_cmake_install_puts_the_documents_and_a_stripped_program_in_place(self):
        build = os.path.dirname(os.path.abspath(OPTIONS.cpack_config))
        prefix = os.path.join(self.work, "prefix")
        result = run(["cmake", "--install", build, "--prefix", prefix, "--strip"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for document in DOCUMENTS:
            with self.subTest(document=document):
                installed = os.path.join(prefix, document.removeprefix("usr/"))
                with open(installed, "rb") as a, open(os.path.join(self.root, document), "rb") as b:
                    self.assertEqual(a.read(), b.read(), "the same as in the package")
        shown = run(["man", "-P", "cat", "quillora"],
                    env=dict(os.environ, MANPATH=os.path.join(prefix, "share/man"), MANWIDTH="80"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("find documents of one kind on the web", shown.stdout, "man quillora")
        program = os.path.join(prefix, "bin/quillora")
        sections = run(["readelf", "--section-headers", "--wide", program]).stdout
        self.assertNotRegex(sections, r"\s\.comment\s", ".comment after cmake --install --strip")
        hardened = run([sys.executable, os.path.join(HERE, "check_hardening.py"), "--any-functions", program])
        self.assertEqual(hardened.returncode, 0, hardened.stdout + hardened.stderr)

    def test_unpacked_program_shows_its_window_with_its_icon_and_closes_with_0(self):
        root = self.root
        home = os.path.join(self.work, "home")
        os.makedirs(home)
        # Every request goes to a closed port on this machine; nothing leaves it.
        flags = os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
        if "--proxy-server=" not in flags:
            flags = " ".join(filter(None, ["--proxy-server=http://127.0.0.1:9", flags]))
        with driver.Program([os.path.join(root, "usr/bin/quillora")], home=home,
                            env={"XDG_CONFIG_HOME": os.path.join(home, ".config"),
                                 "QTWEBENGINE_CHROMIUM_FLAGS": flags}) as program:
            try:
                self.check_window(program, root)
            except AssertionError:
                driver.log("program output:\n" + program.output())
                raise

    def check_window(self, program, root):
        window = program.wait_for_window(timeout=90)
        wm_class = run(["xprop", "-id", window, "WM_CLASS"]).stdout
        self.assertIn('"quillora"', wm_class, "window class, the desktop entry's quillora")

        images = driver.wait_until("the window's icon", lambda: read_net_wm_icon(window), timeout=30)
        self.assertEqual([s for s in ICON_SIZES if (s, s) not in images], [],
                         f"sizes missing from the window icon's {sorted(images)}")
        shown = images.get((32, 32))
        drawn = png_rgba(os.path.join(root, "usr/share/icons/hicolor/32x32/apps/quillora.png"))
        self.assertEqual(len(shown), 32 * 32, "pixels of the window icon's 32x32 image")
        self.assertEqual(len(drawn), 32 * 32 * 4, "bytes of the packaged 32x32 icon")
        worst = 0
        for i, argb in enumerate(shown):
            a, r, g, b = argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
            r2, g2, b2, a2 = drawn[4 * i:4 * i + 4]
            # Compared premultiplied: colour under full transparency means nothing.
            worst = max(worst, abs(a - a2),
                        *(abs(c * a - c2 * a2) // 255 for c, c2 in ((r, r2), (g, g2), (b, b2))))
        self.assertLessEqual(worst, 2, "difference per channel of the window icon from the packaged 32x32 icon")

        # The window's own Alt+F4, as the desktop sends no key of its own here.
        def closed():
            driver.xdotool("key", "--window", window, "alt+F4", check=False)
            try:
                return program.process.wait(timeout=10) is not None
            except subprocess.TimeoutExpired:
                return False
        driver.wait_until("the program to end after Alt+F4", closed, timeout=60, interval=0)
        self.assertEqual(program.process.returncode, 0, "exit code after Alt+F4")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpack-config", required=True)
    parser.add_argument("--version", required=True)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
