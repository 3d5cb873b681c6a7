#!/usr/bin/env python3
"""Start-up and memory of Quillora with and without a screen reader.

Each start runs on a session bus of its own with the AT-SPI bus, as on a
desktop; "on" is the desktop saying a screen reader runs (org.a11y.Status
IsEnabled), "off" is every other user's desktop, and "off, engine tree
never" runs the engine as it ran before the program asked for its page tree
(the engine's --disable-renderer-accessibility), to show that nothing moves for
those without a screen reader. Starts alternate; the first round only warms
the file cache. Runs on the display named by DISPLAY:

    scripts/with-desktop python3 bench/screen_reader.py --program build/bench/bench/quillora-bench

Memory is the program's own process tree (the screen reader's services are
the desktop's, not the program's).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import measure  # noqa: E402  (bench/measure.py)
from measure import driver  # noqa: E402


def set_screen_reader(address, on):
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    f"variant:boolean:{'true' if on else 'false'}"],
                   env=env, check=True, stdout=subprocess.DEVNULL, timeout=30)


def one_start(args, site, scratch, name, screen_reader, engine_tree):
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        address = bus.stdout.readline().decode().strip()
        # The AT-SPI bus starts with the question, as a desktop's does at login.
        set_screen_reader(address, screen_reader)
        env = {"DBUS_SESSION_BUS_ADDRESS": address}
        if not engine_tree:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-renderer-accessibility"
        contender = measure.Contender(name, name, [str(args.program)], env)
        session = measure.Session(contender, site, scratch, args.settle)
        ok = session.start(args.timeout)
        session.stop()
        return session if ok else None
    finally:
        for pid in driver.process_tree(bus.pid):
            if pid != bus.pid:
                try:
                    os.kill(pid, 15)
                except ProcessLookupError:
                    pass
        bus.terminate()
        bus.wait(10)
        bus.stdout.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", type=Path, required=True, help="a build of Quillora for the bench site")
    parser.add_argument("--port", type=int, default=28411, help="the port its search host is on")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after the first frame before memory is read")
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        sys.exit("needs an X display; run it through scripts/with-desktop")

    kinds = [("screen reader off", False, True), ("screen reader on", True, True),
             ("off, engine tree never", False, False)]
    results = {name: {"start": [], "frame": [], "pss": [], "uss": []} for name, _, _ in kinds}
    with measure.start_site(args.port) as site, tempfile.TemporaryDirectory(prefix="bench-a11y.") as scratch:
        for round_no in range(args.runs + 1):
            shift = round_no % len(kinds)
            for name, screen_reader, engine_tree in kinds[shift:] + kinds[:shift]:
                session = one_start(args, site, Path(scratch), name, screen_reader, engine_tree)
                if session is None:
                    print(f"  {name}: did not start", file=sys.stderr)
                    continue
                rss, pss, uss, pages, count = session.memory
                print(f"  {'warm-up' if round_no == 0 else f'run {round_no}':8} {name:24} start {session.start_ms:7.1f} ms"
                      f"   first frame {measure.fmt(session.frame_ms, ' ms')}   PSS {pss / 1024:6.1f} MiB"
                      f"   USS {uss / 1024:6.1f} MiB   {count} processes", file=sys.stderr)
                if round_no == 0:
                    continue
                r = results[name]
                r["start"].append(session.start_ms)
                if session.frame_ms is not None:
                    r["frame"].append(session.frame_ms)
                r["pss"].append(pss / 1024)
                r["uss"].append(uss / 1024)

    print(f"{'medians of ' + str(args.runs) + ' starts':26} {'start page asked':>17} {'first frame':>12} {'PSS':>10} {'USS':>10}")
    for name, _, _ in kinds:
        r = results[name]
        med = {key: statistics.median(values) if values else None for key, values in r.items()}
        print(f"{name:26} {measure.fmt(med['start'], ' ms'):>17} {measure.fmt(med['frame'], ' ms'):>12}"
              f" {measure.fmt(med['pss'], ' MiB'):>10} {measure.fmt(med['uss'], ' MiB'):>10}")


if __name__ == "__main__":
    main()
