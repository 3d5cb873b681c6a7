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
import xml.etree.ElementTree as ET

SKIP = 77
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EN_GB = 0x0809

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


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


def check_version(entries):
    found = entries.get((RT_VERSION, 1))
    if not check(found is not None, "no version resource with id 1"):
        return
    language, body = found
    check(language == EN_GB, f"version resource language is 0x{language:04X}, not 0x0809")
    key, fixed, _, children, _ = read_version_node(body, 0)
    check(key == "VS_VERSION_INFO", f"root key is {key!r}")
    if not check(len(fixed) == 52, f"fixed part is {len(fixed)} bytes, not 52"):
        return
    (signature, _struct_version, file_ms, file_ls, product_ms, product_ls,
     _mask, _flags, _os, file_type, _subtype, _date_ms, _date_ls) = struct.unpack("<13I", fixed)
    check(signature == 0xFEEF04BD, f"fixed part signature 0x{signature:08X}")

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    check(dotted(file_ms, file_ls) == "1.6.0.0", f"fixed file version {dotted(file_ms, file_ls)}")
    check(dotted(product_ms, product_ls) == "1.0.0.0",
          f"fixed product version {dotted(product_ms, product_ls)}")
    check(file_type == 1, f"file type {file_type}, not an application")

    blocks = {child[0]: child for child in children}
    check(sorted(blocks) == ["StringFileInfo", "VarFileInfo"], f"blocks {sorted(blocks)}")
    if "StringFileInfo" in blocks:
        tables = blocks["StringFileInfo"][3]
        check([t[0] for t in tables] == ["080904E4"],
              f"string tables {[t[0] for t in tables]}, not just 080904E4")
        if tables:
            strings = [(s[0], text(s[1]) if s[2] else s[1]) for s in tables[0][3]]
            expected = [
                ("Comments", ""), ("CompanyName", ""), ("FileDescription", ""),
                ("FileVersion", "1.6.0.0"), ("InternalName", ""), ("LegalCopyright", ""),
                ("LegalTrademarks", ""), ("OriginalFilename", ""), ("ProductName", ""),
                ("ProductVersion", "1.0.0.0"),
            ]
            check(sorted(strings) == sorted(expected),
                  f"string table holds {strings}, expected {expected}")
    if "VarFileInfo" in blocks:
        variables = {v[0]: v[1] for v in blocks["VarFileInfo"][3]}
        translation = variables.get("Translation", b"")
        pairs = [struct.unpack_from("<HH", translation, i) for i in range(0, len(translation) - 3, 4)]
        check(pairs == [(EN_GB, 1252)], f"translation {pairs}, not [(0x0809, 1252)]")


def check_icon(entries):
    found = entries.get((RT_GROUP_ICON, "MAINICON"))
    if not check(found is not None, "no icon group named MAINICON"):
        return
    _, group = found
    _reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1 and count == 1, f"icon group of type {kind} with {count} images, not one icon")
    if count < 1:
        return
    width, height, colours, _r, _planes, bits, _size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
    check((width, height) == (32, 32), f"icon image is {width}x{height}")
    check(bits == 8 and colours == 0, f"icon image has {bits} bits per pixel, colour count {colours}")
    image = entries.get((RT_ICON, icon_id))
    if not check(image is not None, f"icon image {icon_id} missing"):
        return
    _, body = image
    header = struct.unpack_from("<IiiHHIIiiII", body, 0)
    check(header[0] == 40, "icon image is not a device-independent bitmap")
    check(header[1:3] == (32, 64), f"bitmap is {header[1]}x{header[2]}, not 32x32 with its mask")
    check(header[4] == 8, f"bitmap has {header[4]} bits per pixel")
    used = header[9] or 256
    check(used <= 256, f"palette of {used} colours")
    # header, palette, one byte per pixel, then the 1-bit mask in rows of 4 bytes
    check(len(body) >= 40 + used * 4 + 32 * 32 + 32 * 4, f"icon image of only {len(body)} bytes")


def check_manifest(entries):
    found = entries.get((RT_MANIFEST, 1))
    if not check(found is not None, "no manifest with id 1"):
        return
    _, body = found
    try:
        root = ET.fromstring(body)
    except ET.ParseError as error:
        check(False, f"manifest is not well-formed XML: {error}")
        return
    ns = "{urn:schemas-microsoft-com:asm.v1}"
    check(root.tag == ns + "assembly" and root.get("manifestVersion") == "1.0", f"manifest root {root.tag}")
    own = root.find(ns + "assemblyIdentity")
    if check(own is not None, "manifest has no assembly identity"):
        check(own.get("type") == "win32", f"assembly type {own.get('type')}")
        check(own.get("version") == "1.0.0.0", f"assembly version {own.get('version')}")
        check(own.get("processorArchitecture") == "*", f"assembly architecture {own.get('processorArchitecture')}")
    dependencies = root.findall(f"{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity")
    check(len(dependencies) == 1, f"{len(dependencies)} dependencies, not one")
    for dep in dependencies:
        check(dep.attrib == {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "publicKeyToken": "6595b64144ccf1df", "language": "*", "processorArchitecture": "*",
        }, f"dependency {dep.attrib}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rc", required=True)
    parser.add_argument("--windres", default="x86_64-w64-mingw32-windres")
    args = parser.parse_args()

    windres = shutil.which(args.windres)
    if windres is None:
        print(f"{args.windres} is not installed (binutils-mingw-w64-x86-64)")
        return SKIP
    command = [windres]
    # windres preprocesses with the MinGW compiler; without it the host's does the same job.
    if shutil.which("x86_64-w64-mingw32-gcc") is None:
        command += ["--preprocessor", shutil.which("cpp") or "cpp",
                    "--preprocessor-arg", "-xc", "--preprocessor-arg", "-DRC_INVOKED"]
    rc_dir = os.path.dirname(os.path.abspath(args.rc))
    with tempfile.TemporaryDirectory() as work:
        res = os.path.join(work, "Quillora.res")
        obj = os.path.join(work, "Quillora.o")
        for output, kind in ((res, "res"), (obj, "coff")):
            run = subprocess.run(command + ["--include-dir", rc_dir, "-i", os.path.abspath(args.rc),
                                            "-O", kind, "-o", output],
                                 cwd=work, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"windres -O {kind} failed:\n{run.stdout}{run.stderr}")
                return 1
        with open(res, "rb") as f:
            entries = read_res(f.read())

    check_version(entries)
    check_icon(entries)
    check_manifest(entries)
    expected = {(RT_VERSION, 1), (RT_GROUP_ICON, "MAINICON"), (RT_MANIFEST, 1)}
    others = {k for k in entries if k[0] != RT_ICON} - expected
    check(not others, f"unexpected resources {sorted(map(str, others))}")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("ok: version information, MAINICON and manifest as required")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
