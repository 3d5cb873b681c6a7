#!/usr/bin/env python3
"""Compiles the Windows resource script with the MinGW resource compiler and
checks what the compiled resources hold: version information, the icon and the
manifest. Exits 77 (skipped) when the resource compiler is not installed."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SKIP = 77
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EN_GB = 0x0809

OPTIONS = None
WINDRES = None


def align4(n):
    return (n + 3) & ~3


def read_id(data, pos):
    """A resource type or name: an ordinal or a NUL-terminated UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def read_res(data):
    """The entries of a 32-bit .res file as {(type, name): (language, bytes)}."""
    entries = {}
    pos = 0
    while pos + 8 <= len(data):
        size, header_size = struct.unpack_from("<II", data, pos)
        rtype, p = read_id(data, pos + 8)
        name, p = read_id(data, p)
        p = pos + align4(p - pos)
        _version, _flags, language = struct.unpack_from("<IHH", data, p)
        body = data[pos + header_size:pos + header_size + size]
        if rtype != 0:  # the first entry is an empty marker
            entries[(rtype, name)] = (language, body)
        pos = align4(pos + header_size + size)
    return entries


def read_version_node(data, pos):
    """One node of a version resource: (key, value bytes, is_text, children, end)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    p = pos + 6
    key_end = p
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[p:key_end].decode("utf-16-le")
    p = align4(key_end + 2)
    value_size = value_length * 2 if value_type == 1 else value_length
    value = data[p:min(p + value_size, end)]
    p = align4(p + value_size)
    children = []
    while p < end:
        child = read_version_node(data, p)
        children.append(child)
        p = align4(child[4])
    return key, value, value_type == 1, children, end


def text(value):
    return value.decode("utf-16-le").rstrip("\0")


class WindowsResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        command = [WINDRES]
        # windres preprocesses with the MinGW compiler; without it the host's does the same job.
        if shutil.which("x86_64-w64-mingw32-gcc") is None:
            command += ["--preprocessor", shutil.which("cpp") or "cpp",
                        "--preprocessor-arg", "-xc", "--preprocessor-arg", "-DRC_INVOKED"]
        rc = os.path.abspath(OPTIONS.rc)
        cls.compiled = {}
        with tempfile.TemporaryDirectory() as work:
            for kind in ("res", "coff"):
                output = os.path.join(work, f"Quillora.{kind}")
                cls.compiled[kind] = subprocess.run(command + ["--include-dir", os.path.dirname(rc), "-i", rc,
                                                               "-O", kind, "-o", output],
                                                    cwd=work, capture_output=True, text=True)
                if kind == "res" and cls.compiled[kind].returncode == 0:
                    with open(output, "rb") as f:
                        cls.entries = read_res(f.read())

    def setUp(self):
        for kind, done in self.compiled.items():
            self.assertEqual(done.returncode, 0, f"windres -O {kind} failed:\n{done.stdout}{done.stderr}")

    def entry(self, key, what):
        found = self.entries.get(key)
        self.assertIsNotNone(found, f"no {what}")
        return found

    def test_only_version_icon_and_manifest(self):
        expected = {(RT_VERSION, 1), (RT_GROUP_ICON, "MAINICON"), (RT_MANIFEST, 1)}
        others = {k for k in self.entries if k[0] != RT_ICON} - expected
        self.assertEqual(sorted(map(str, others)), [], "unexpected resources")

    def test_version_information(self):
        language, body = self.entry((RT_VERSION, 1), "version resource with id 1")
        self.assertEqual(language, EN_GB, "version resource language")
        key, fixed, _, children, _ = read_version_node(body, 0)
        self.assertEqual(key, "VS_VERSION_INFO", "root key")
        self.assertEqual(len(fixed), 52, "size of the fixed part")
        (signature, _struct_version, file_ms, file_ls, product_ms, product_ls,
         _mask, _flags, _os, file_type, _subtype, _date_ms, _date_ls) = struct.unpack("<13I", fixed)

        def dotted(ms, ls):
            return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

        with self.subTest("fixed part"):
            self.assertEqual(signature, 0xFEEF04BD, "signature")
            self.assertEqual(dotted(file_ms, file_ls), "1.6.0.0", "file version")
            self.assertEqual(dotted(product_ms, product_ls), "1.0.0.0", "product version")
            self.assertEqual(file_type, 1, "file type (1: an application)")

        blocks = {child[0]: child for child in children}
        self.assertEqual(sorted(blocks), ["StringFileInfo", "VarFileInfo"], "blocks")
        with self.subTest("string table"):
            tables = blocks["StringFileInfo"][3]
            self.assertEqual([t[0] for t in tables], ["080904E4"], "string tables")
            strings = [(s[0], text(s[1]) if s[2] else s[1]) for s in tables[0][3]]
            expected = [
                ("Comments", ""), ("CompanyName", ""), ("FileDescription", ""),
                ("FileVersion", "1.6.0.0"), ("InternalName", ""), ("LegalCopyright", ""),
                ("LegalTrademarks", ""), ("OriginalFilename", ""), ("ProductName", ""),
                ("ProductVersion", "1.0.0.0"),
            ]
            self.assertEqual(sorted(strings), sorted(expected))
        with self.subTest("translation"):
            variables = {v[0]: v[1] for v in blocks["VarFileInfo"][3]}
            translation = variables.get("Translation", b"")
            pairs = [struct.unpack_from("<HH", translation, i) for i in range(0, len(translation) - 3, 4)]
            self.assertEqual(pairs, [(EN_GB, 1252)])

    def test_main_icon(self):
        _, group = self.entry((RT_GROUP_ICON, "MAINICON"), "icon group named MAINICON")
        _reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((kind, count), (1, 1), "an icon group (type 1) of one image")
        width, height, colours, _r, _planes, bits, _size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
        self.assertEqual((width, height), (32, 32), "icon image size")
        self.assertEqual((bits, colours), (8, 0), "bits per pixel, colour count")
        _, body = self.entry((RT_ICON, icon_id), f"icon image {icon_id}")
        header = struct.unpack_from("<IiiHHIIiiII", body, 0)
        self.assertEqual(header[0], 40, "header size of a device-independent bitmap")
        self.assertEqual(header[1:3], (32, 64), "bitmap size: 32x32 and its mask")
        self.assertEqual(header[4], 8, "bits per pixel of the bitmap")
        used = header[9] or 256
        self.assertLessEqual(used, 256, "colours in the palette")
        # header, palette, one byte per pixel, then the 1-bit mask in rows of 4 bytes
        self.assertGreaterEqual(len(body), 40 + used * 4 + 32 * 32 + 32 * 4, "bytes in the icon image")

    def test_manifest(self):
        _, body = self.entry((RT_MANIFEST, 1), "manifest with id 1")
        root = ET.fromstring(body)
        ns = "{urn:schemas-microsoft-com:asm.v1}"
        self.assertEqual((root.tag, root.get("manifestVersion")), (ns + "assembly", "1.0"), "manifest root")
        own = root.find(ns + "assemblyIdentity")
        self.assertIsNotNone(own, "manifest has no assembly identity")
        self.assertEqual({k: own.get(k) for k in ("type", "version", "processorArchitecture")},
                         {"type": "win32", "version": "1.0.0.0", "processorArchitecture": "*"}, "assembly identity")
        dependencies = root.findall(f"{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity")
        self.assertEqual([dep.attrib for dep in dependencies], [{
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "publicKeyToken": "6595b64144ccf1df", "language": "*", "processorArchitecture": "*",
        }], "dependencies")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rc", required=True)
    parser.add_argument("--windres", default="x86_64-w64-mingw32-windres")
    OPTIONS, rest = parser.parse_known_args()
    WINDRES = shutil.which(OPTIONS.windres)
    if WINDRES is None:
        print(f"{OPTIONS.windres} is not installed (binutils-mingw-w64-x86-64)")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
