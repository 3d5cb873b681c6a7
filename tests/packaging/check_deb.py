#!/usr/bin/env python3
"""Builds the Debian package with CPack into a temporary folder, checks its
control fields and contents, then unpacks it (never installs it) and starts
the unpacked program on the current display: its window must appear with the
program's icon and close on Alt+F4 with exit code 0."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import program_driver as driver  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
OPTIONS = None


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

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_control_fields(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Description"):
            fields[name] = run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()
        self.assertEqual(fields["Package"], "quillora", "Package")
        self.assertEqual(fields["Version"], OPTIONS.version, "Version")
        self.assertNotEqual(fields["Architecture"], "", "Architecture")
        self.assertEqual(fields["Section"], "web", "Section")
        self.assertRegex(fields["Maintainer"], "<.*>", "Maintainer")
        self.assertNotEqual(fields["Description"], "", "Description")
        depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",") if d.strip()}
        # Found by dpkg-shlibdeps from what the program links, and the helper process it starts.
        for package in ("libqt6webenginewidgets6", "libqt6widgets6", "libstdc++6", "libqt6webenginecore6-bin"):
            with self.subTest(depends=package):
                self.assertIn(package, depends, f"Depends: {fields['Depends']}")
        info = run(["dpkg-deb", "--info", self.deb])
        self.assertEqual(info.returncode, 0, f"dpkg-deb --info failed: {info.stderr}")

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
            "usr/share/applications/io.github.corvinte.quillora.desktop",
            "usr/share/metainfo/io.github.corvinte.quillora.metainfo.xml",
            "usr/share/icons/hicolor/scalable/apps/quillora.svg",
        } | {f"usr/share/icons/hicolor/{s}x{s}/apps/quillora.png" for s in ICON_SIZES}
        self.assertEqual(sorted(required - files), [], "missing from the package")
        programs = sorted(f for f in files if f.startswith("usr/bin/"))
        self.assertEqual(programs, ["usr/bin/quillora"], "programs in the package: just the user's")

    def test_unpacked_program_shows_its_window_with_its_icon_and_closes_with_0(self):
        root = os.path.join(self.work, "root")
        unpacked = run(["dpkg-deb", "-x", self.deb, root])
        self.assertEqual(unpacked.returncode, 0, f"dpkg-deb -x failed: {unpacked.stderr}")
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
