#!/usr/bin/env python3
"""Checks that the committed icon images are the picture the SVG draws now:
each PNG matches a fresh rendering of its size, and the Windows icon holds one
32x32 image in 256 colours that matches the 32x32 PNG."""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
OPTIONS = None


def rgba(path, frame=""):
    result = subprocess.run(["convert", path + frame, "-depth", "8", "RGBA:-"], capture_output=True)
    if result.returncode != 0:
        raise AssertionError(f"cannot read {path}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def premultiplied_difference(a, b):
    worst = 0
    for i in range(0, min(len(a), len(b)), 4):
        alpha_a, alpha_b = a[i + 3], b[i + 3]
        worst = max(worst, abs(alpha_a - alpha_b),
                    *(abs(a[i + c] * alpha_a - b[i + c] * alpha_b) // 255 for c in range(3)))
    return worst


class Icons(unittest.TestCase):
    def test_each_png_is_the_svg_drawn_at_its_size(self):
        svg = os.path.join(OPTIONS.icons, "quillora.svg")
        with tempfile.TemporaryDirectory() as work:
            for size in SIZES:
                with self.subTest(size=size):
                    committed = os.path.join(OPTIONS.icons, f"quillora-{size}.png")
                    fresh = os.path.join(work, f"{size}.png")
                    render = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                                             svg, "--output", fresh], capture_output=True, text=True)
                    self.assertEqual(render.returncode, 0, f"rsvg-convert failed: {render.stderr}")
                    old, new = rgba(committed), rgba(fresh)
                    self.assertEqual(len(old), size * size * 4, f"{committed} is not {size}x{size}")
                    self.assertLessEqual(premultiplied_difference(old, new), 8,
                                         f"{committed} differs from the SVG: run make-icons.sh")

    def test_windows_icon_is_the_32_px_png_in_256_colours(self):
        ico = os.path.join(OPTIONS.icons, "quillora.ico")
        with open(ico, "rb") as f:
            data = f.read()
        _reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((kind, count), (1, 1), f"{ico}: not one icon (type 1) of one image")
        width, height, _colours, _r, _planes, bits, _size, offset = struct.unpack_from("<BBBBHHII", data, 6)
        header_size, _w, _h, _p, bitmap_bits = struct.unpack_from("<IiiHH", data, offset)
        self.assertEqual((width, height, bits, header_size, bitmap_bits), (32, 32, 8, 40, 8),
                         f"{ico}: width, height, bits per pixel, bitmap header size, bitmap bits per pixel")
        icon, png = rgba(ico), rgba(os.path.join(OPTIONS.icons, "quillora-32.png"))
        self.assertEqual((len(icon), len(png)), (32 * 32 * 4, 32 * 32 * 4), "icon or 32x32 PNG of the wrong size")
        colours = {icon[i:i + 3] for i in range(0, len(icon), 4) if icon[i + 3]}
        self.assertLessEqual(len(colours), 256, "colours in the icon")
        mask = {icon[i + 3] for i in range(0, len(icon), 4)}
        self.assertLessEqual(mask, {0, 255}, "icon has partial transparency a 1-bit mask cannot hold")
        wrong = sum(1 for i in range(0, len(png), 4) if (png[i + 3] >= 128) != (icon[i + 3] == 255))
        self.assertEqual(wrong, 0, "pixels of the icon's mask that disagree with the PNG's transparency")
        opaque = [i for i in range(0, len(png), 4) if png[i + 3] >= 128 and icon[i + 3] == 255]
        if opaque:
            mean = sum(abs(icon[i + c] - png[i + c]) for i in opaque for c in range(3)) / (3 * len(opaque))
            self.assertLessEqual(mean, 6, "mean difference of the icon's colours from the PNG's")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--icons", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
