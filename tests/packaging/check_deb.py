#!/usr/bin/env python3
"""Builds the Debian package with CPack into a temporary folder, checks its
control fields and contents, then unpacks it (never installs it) and starts
the unpacked program on the current display: its window must appear with the
program's icon and close on Alt+F4 with exit code 0."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

TITLE = "Quillora - Corvinte Software"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def build_package(cpack_config, work):
    result = run(["cpack", "--config", cpack_config, "-G", "DEB", "-B", work])
    debs = [f for f in os.listdir(work) if f.endswith(".deb")]
    if not check(result.returncode == 0 and len(debs) == 1,
                 f"cpack failed or made {debs}:\n{result.stdout}{result.stderr}"):
        return None
    return os.path.join(work, debs[0])


def check_control(deb, version):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Description"):
        result = run(["dpkg-deb", "--field", deb, name])
        fields[name] = result.stdout.strip()
    check(fields["Package"] == "quillora", f"Package: {fields['Package']}")
    check(fields["Version"] == version, f"Version: {fields['Version']}, not {version}")
    check(fields["Architecture"] != "", "no Architecture")
    check(fields["Section"] == "web", f"Section: {fields['Section']}")
    check("<" in fields["Maintainer"] and ">" in fields["Maintainer"], f"Maintainer: {fields['Maintainer']}")
    check(fields["Description"] != "", "no Description")
    depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",") if d.strip()}
    # Found by dpkg-shlibdeps from what the program links, and the helper process it starts.
    for package in ("libqt6webenginewidgets6", "libqt6widgets6", "libstdc++6", "libqt6webenginecore6-bin"):
        check(package in depends, f"Depends lacks {package}: {fields['Depends']}")
    info = run(["dpkg-deb", "--info", deb])
    check(info.returncode == 0, f"dpkg-deb --info failed: {info.stderr}")


def check_contents(deb):
    result = run(["dpkg-deb", "--contents", deb])
    if not check(result.returncode == 0, f"dpkg-deb --contents failed: {result.stderr}"):
        return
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
    missing = sorted(required - files)
    check(not missing, f"package lacks {missing}")
    programs = sorted(f for f in files if f.startswith("usr/bin/"))
    check(programs == ["usr/bin/quillora"], f"package carries programs {programs}, not just the user's")


def find_window(process, deadline):
    pid = process.pid
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return None
        result = run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"])
        for window in result.stdout.split():
            owner = run(["xprop", "-id", window, "-notype", "_NET_WM_PID"]).stdout
            if owner.strip().endswith(f"= {pid}"):
                return window
        time.sleep(0.2)
    return None


def read_net_wm_icon(window, deadline):
    """The images in the window's _NET_WM_ICON: {(width, height): [ARGB, ...]}."""
    while time.monotonic() < deadline:
        out = run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"]).stdout
        if "=" in out:
            values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
            images = {}
            i = 0
            while i + 2 <= len(values):
                w, h = values[i], values[i + 1]
                images[(w, h)] = values[i + 2:i + 2 + w * h]
                i += 2 + w * h
            return images
        time.sleep(0.2)
    return {}


def png_rgba(path):
    result = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], capture_output=True)
    return result.stdout if result.returncode == 0 else b""


def check_icon(window, png, deadline):
    images = read_net_wm_icon(window, deadline)
    sizes = sorted(images)
    check(all((s, s) in images for s in ICON_SIZES), f"window icon sizes {sizes}")
    shown = images.get((32, 32))
    drawn = png_rgba(png)
    if not (check(shown is not None and len(shown) == 32 * 32, "window icon has no 32x32 image")
            and check(len(drawn) == 32 * 32 * 4, f"cannot read {png}")):
        return
    worst = 0
    for i, argb in enumerate(shown):
        a, r, g, b = argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
        r2, g2, b2, a2 = drawn[4 * i:4 * i + 4]
        # Compared premultiplied: colour under full transparency means nothing.
        worst = max(worst, abs(a - a2),
                    *(abs(c * a - c2 * a2) // 255 for c, c2 in ((r, r2), (g, g2), (b, b2))))
    check(worst <= 2, f"window icon differs from the packaged 32x32 icon by up to {worst} per channel")


def run_program(root, home):
    program = os.path.join(root, "usr/bin/quillora")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    # Every request goes to a closed port on this machine; nothing leaves it.
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--proxy-server=http://127.0.0.1:9"
    log = open(os.path.join(home, "program.log"), "w")
    process = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = find_window(process, time.monotonic() + 90)
        if not check(window is not None, f"no window titled '{TITLE}' from the unpacked program"):
            return
        wm_class = run(["xprop", "-id", window, "WM_CLASS"]).stdout
        check('"quillora"' in wm_class, f"window class {wm_class.strip()}, not the desktop entry's quillora")
        check_icon(window, os.path.join(root, "usr/share/icons/hicolor/32x32/apps/quillora.png"),
                   time.monotonic() + 30)

        # The window's own Alt+F4, as the desktop sends no key of its own here.
        status = None
        deadline = time.monotonic() + 60
        while status is None and time.monotonic() < deadline:
            run(["xdotool", "key", "--window", window, "alt+F4"])
            try:
                status = process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if check(status is not None, "still running a minute after Alt+F4"):
            check(status == 0, f"exit code {status} after Alt+F4")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.close()
        if failures:
            with open(os.path.join(home, "program.log")) as f:
                print("program output:\n" + f.read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack-config", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        deb = build_package(args.cpack_config, os.path.join(work, "package"))
        if deb:
            check_control(deb, args.version)
            check_contents(deb)
            root = os.path.join(work, "root")
            unpacked = run(["dpkg-deb", "-x", deb, root])
            if check(unpacked.returncode == 0, f"dpkg-deb -x failed: {unpacked.stderr}"):
                home = os.path.join(work, "home")
                os.makedirs(home)
                run_program(root, home)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("ok: package built, contents complete, unpacked program shows its window and closes with 0")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
