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

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def rgba(path, frame=""):
    result = subprocess.run(["convert", path + frame, "-depth", "8", "RGBA:-"], capture_output=True)
    if not check(result.returncode == 0, f"cannot read {path}: {result.stderr.decode(errors='replace')}"):
        return b""
    return result.stdout


def premultiplied_difference(a, b):
    worst = 0
    for i in range(0, min(len(a), len(b)), 4):
        alpha_a, alpha_b = a[i + 3], b[i + 3]
        worst = max(worst, abs(alpha_a - alpha_b),
                    *(abs(a[i + c] * alpha_a - b[i + c] * alpha_b) // 255 for c in range(3)))
    return worst


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--icons", required=True)
    args = parser.parse_args()
    svg = os.path.join(args.icons, "quillora.svg")
    with tempfile.TemporaryDirectory() as work:
        for size in SIZES:
            committed = os.path.join(args.icons, f"quillora-{size}.png")
            fresh = os.path.join(work, f"{size}.png")
            render = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                                     svg, "--output", fresh], capture_output=True, text=True)
            if not check(render.returncode == 0, f"rsvg-convert failed: {render.stderr}"):
                continue
            old, new = rgba(committed), rgba(fresh)
            if check(len(old) == size * size * 4, f"{committed} is not {size}x{size}"):
                worst = premultiplied_difference(old, new)
                check(worst <= 8, f"{committed} differs from the SVG by up to {worst}: run make-icons.sh")

    ico = os.path.join(args.icons, "quillora.ico")
    with open(ico, "rb") as f:
        data = f.read()
    _reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(kind == 1 and count == 1, f"{ico} holds {count} images of type {kind}, not one icon")
    width, height, _colours, _r, _planes, bits, _size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    header_size, _w, _h, _p, bitmap_bits = struct.unpack_from("<IiiHH", data, offset)
    check((width, height, bits) == (32, 32, 8) and header_size == 40 and bitmap_bits == 8,
          f"{ico} image is {width}x{height} with {bits}/{bitmap_bits} bits per pixel, not 32x32 in 256 colours")
    icon, png = rgba(ico), rgba(os.path.join(args.icons, "quillora-32.png"))
    if check(len(icon) == len(png) == 32 * 32 * 4, "icon or 32x32 PNG of the wrong size"):
        colours = {icon[i:i + 3] for i in range(0, len(icon), 4) if icon[i + 3]}
        check(len(colours) <= 256, f"icon has {len(colours)} colours")
        mask = [icon[i + 3] for i in range(0, len(icon), 4)]
        check(set(mask) <= {0, 255}, "icon has partial transparency a 1-bit mask cannot hold")
        wrong = sum(1 for i in range(0, len(png), 4) if (png[i + 3] >= 128) != (icon[i + 3] == 255))
        check(wrong == 0, f"{wrong} pixels of the icon's mask disagree with the PNG's transparency")
        opaque = [i for i in range(0, len(png), 4) if png[i + 3] >= 128 and icon[i + 3] == 255]
        if opaque:
            mean = sum(abs(icon[i + c] - png[i + c]) for i in opaque for c in range(3)) / (3 * len(opaque))
            check(mean <= 6, f"icon colours differ from the PNG by {mean:.1f} on average")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("ok: PNGs and Windows icon match the SVG")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
