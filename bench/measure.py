#!/usr/bin/env python3
"""Measures Quillora beside a bare Qt WebEngine view and Chromium.

Runs on the display named by DISPLAY (bench/run starts one with
scripts/with-desktop) and prints one table. Starts the programs, finds their
windows and serves their site with the end-to-end tests' driver and loopback
site (tests/e2e). Figures are reported against
their goals; none of them makes this script fail.
"""

import argparse
import array
import ctypes
import ctypes.util
import json
import os
import platform
import pwd
import re
import resource
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import program_driver as driver  # noqa: E402
from loopback_site import Generated, LoopbackSite  # noqa: E402
import preview as previews  # noqa: E402  (bench/preview.py)

START_PATH = "/search/quillora.html"
RESULTS_PATH = "/search/quilloraresult.html"
LOADED_PATH = "/search/loaded"
FRAME_PATH = "/search/frame"
VISIBILITY_PATH = "/search/visibility"

# Qt on this desktop never receives an injected button press (the window
# manager's click-to-focus grab takes it), so the keyword box is reached with Tab:
# it selects its text when Tab focuses it, and typing replaces it.
MAX_TABS = 8
# A point inside the keyword box in the window's client area (its margin
# plus its place in the band), and how far below it a caption bar may push it.
BOX_IN_CLIENT = (10 + 13 + 130, 10 + 33 + 10)
# CPU of an idle program, ms per second: "a few at most".
IDLE_GOAL = 5.0


def now_ns():
    return time.monotonic_ns()


def median(values):
    return statistics.median(values) if values else None


# --------------------------------------------------------------------------
# the loopback site

# The keyword box fills the page, so a click anywhere in the view lands in it.
# Each page reports its own load by requesting LOADED_PATH, so the driver can
# tell when it has finished loading, and its first animation frame after that
# by requesting FRAME_PATH. A results page for "openpdfN" then opens the PDF
# /docs/N.pdf, as a click on a PDF result would.
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
body {{ margin: 0; font: 16px sans-serif; }}
form {{ position: fixed; inset: 0; }}
#q {{ box-sizing: border-box; width: 100%; height: 100%; font-size: 28px; }}
</style></head>
<body>
<form action="/search/quilloraresult.html" method="get">
<input type="hidden" name="cx" value="017394567028130547219:q7ll0rap2ds">
<input type="hidden" name="cof" value="FORID:11">
<input id="q" name="q" autofocus placeholder="{title}">
</form>
<script>
document.addEventListener("visibilitychange", function () {{
  new Image().src = "/search/visibility?" + document.visibilityState + "&" + Date.now();
}});
addEventListener("load", function () {{
  var page = encodeURIComponent(location.pathname) + "&" + Date.now();
  new Image().src = "/search/loaded?" + page;
  requestAnimationFrame(function () {{
    new Image().src = "/search/frame?" + page;
    var pdf = /openpdf(\\d+)/.exec(new URLSearchParams(location.search).get("q") || "");
    if (pdf) setTimeout(function () {{ location.href = "/docs/" + pdf[1] + ".pdf"; }}, 100);
    if (/download/.test(new URLSearchParams(location.search).get("q") || ""))
      setTimeout(function () {{ location.href = "/files/big.bin"; }}, 100);
  }});
}});
</script>
</body></html>
"""

def pdf(text):
    """A one-page PDF that shows `text`."""
    stream = f"BT /F1 36 Tf 72 700 Td ({text}) Tj ET".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out, offsets = bytearray(b"%PDF-1.4\n"), []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


DOWNLOAD_PATH = "/files/big.bin"
DOWNLOAD_SIZE = 1 << 30

PAGES = {
    DOWNLOAD_PATH: Generated("application/octet-stream", DOWNLOAD_SIZE, "big.bin"),
    START_PATH: PAGE.format(title="Quillora search"),
    RESULTS_PATH: PAGE.format(title="Quillora results"),
    **{f"/docs/{n}.pdf": ("application/pdf", pdf(f"Document {n}")) for n in range(1, 101)},
}


def start_site(port):
    return LoopbackSite(port, pages=PAGES, beacons=[LOADED_PATH, FRAME_PATH, VISIBILITY_PATH])


# --------------------------------------------------------------------------
# processes


def tree_memory(root):
    """Summed RSS, PSS and USS (private pages) in KiB of the process tree,
    and its process count."""
    rss = pss = uss = count = 0
    pids = driver.process_tree(root)
    for pid in pids:
        try:
            text = Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        values = {k: int(v) for k, v in re.findall(r"^(\w+):\s+(\d+) kB", text, re.M)}
        if "Rss" not in values:
            continue
        rss += values["Rss"]
        pss += values["Pss"]
        uss += values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
        count += 1
    return rss, pss, uss, tree_pages(pids), count


PFN_MASK = (1 << 55) - 1


def tree_pages(pids):
    """Resident memory of the processes in KiB with every physical page
    counted once, however many of them map it; unlike PSS, unaffected by
    what other programs on the machine share with them. Needs root."""
    frames = set()
    for pid in pids:
        try:
            smaps = Path(f"/proc/{pid}/smaps").read_text()
            fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
        except OSError:
            continue
        try:
            ranges = re.findall(r"^([0-9a-f]+)-([0-9a-f]+) .*\n(?:(?![0-9a-f]+-).*\n)*?Rss:\s+(\d+) kB", smaps, re.M)
            for start, end, rss in ranges:
                if rss == "0":
                    continue
                first, last = int(start, 16) // 4096, int(end, 16) // 4096
                raw = array.array("Q")
                raw.frombytes(os.pread(fd, (last - first) * 8, first * 8))
                frames.update(raw)
        except OSError:
            pass
        finally:
            os.close(fd)
    present = {value & PFN_MASK for value in frames if value >> 63}
    present.discard(0)  # frame numbers read as 0 without the right to see them
    return len(present) * 4


# --------------------------------------------------------------------------
# key and pointer injection


class Keyboard:
    """Presses Enter through XTEST in this process, so the moment of the
    press is known to well under a millisecond; xdotool does the rest."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.enter = self.x11.XKeysymToKeycode(self.display, 0xFF0D)  # XK_Return

    def press_enter(self):
        """Presses and releases Enter. Returns (before, after): the times just
        before the press was sent and once the X server had taken it."""
        before = now_ns()
        self.xtst.XTestFakeKeyEvent(self.display, self.enter, 1, 0)
        self.x11.XSync(self.display, 0)
        after = now_ns()
        self.xtst.XTestFakeKeyEvent(self.display, self.enter, 0, 0)
        self.x11.XSync(self.display, 0)
        return before, after


# --------------------------------------------------------------------------
# the programs


class Contender:
    """A program measured: its command and the variables it runs with, and
    the user it runs as (None: the one running this)."""

    def __init__(self, name, label, command, env=None, user=None):
        self.name, self.label, self.command, self.env, self.user = name, label, command, env or {}, user

    def launch(self, workdir, home=None):
        """Starts it in a session of its own, so that stopping it ends every
        helper process it started."""
        env = dict(self.env)
        # A variant's engine switches come on top of the desktop's (its proxy).
        if "QTWEBENGINE_CHROMIUM_FLAGS" in env:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = " ".join(
                filter(None, [os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", ""), env["QTWEBENGINE_CHROMIUM_FLAGS"]]))
        # A fresh profile every time: nothing cached from an earlier run.
        for var in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env[var] = str(workdir / var.lower())
        command = [part.replace("@PROFILE@", str(workdir / "profile")) for part in self.command]
        home = home or os.environ.get("HOME", workdir / "home")
        if self.user is not None:
            # Everything it writes goes to a folder of its own, as a user's would.
            home = workdir / "home"
            for folder in (workdir, home):
                folder.mkdir(exist_ok=True)
                os.chown(folder, self.user.pw_uid, self.user.pw_gid)
            env["XDG_RUNTIME_DIR"] = str(home)
            command = ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}",
                       "--clear-groups", *command]
        return driver.Program(command, home=home, env=env, output=workdir / "output.log", own_session=True)


def chromium_command(args, start, sandbox):
    chromium = [args.chromium, f"--app={start}", "--user-data-dir=@PROFILE@", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--start-maximized"]
    if not sandbox:
        chromium.append("--no-sandbox")
    # The engine in ours and the floor reads its extra switches (a desktop
    # may set a proxy that keeps it off the network) from this variable;
    # Chromium gets the same ones, so all of them run with the same settings.
    return chromium + os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "").split()


def as_user(args, start):
    """The program, the bare views and Chromium run as the ordinary user
    --user names, their sandboxes on (for root, they are off)."""
    if not args.user or os.geteuid() != 0:
        return []
    user = pwd.getpwnam(args.user)
    return [
        Contender("ours-user", "Quillora as a user", [str(args.program)], user=user),
        Contender("floor-user", "bare view as a user", [str(args.floor), start], user=user),
        Contender("floor-software-user", "bare view, software, as a user", [str(args.floor), start],
                  {"QT_QUICK_BACKEND": "software"}, user=user),
        Contender("chromium-user", "Chromium as a user", chromium_command(args, start, True), user=user),
    ]


def programs(args, site):
    start = site.url(START_PATH)
    chromium = chromium_command(args, start, os.geteuid() != 0)
    experiments = []
    for item in args.experiment:
        # NAME=[VAR=VALUE...] PROGRAM [ARG...], split as a shell would split
        # it; @START@ in an argument stands for the start page's address.
        name, definition = item.split("=", 1)
        words = shlex.split(definition)
        env = {}
        while words and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", words[0]):
            var, value = words.pop(0).split("=", 1)
            env[var] = value
        if not words:
            raise SystemExit(f"experiment {name!r} names no program")
        command = [words[0]] + [w.replace("@START@", start) for w in words[1:]]
        experiments.append(Contender(f"experiment:{name}", name, command, env))
    return [
        Contender("ours", "Quillora", [str(args.program)]),
        Contender("floor", "bare QWebEngineView", [str(args.floor), start]),
        Contender("floor-software", "bare QWebEngineView, software Qt Quick", [str(args.floor), start],
                  {"QT_QUICK_BACKEND": "software"}),
        Contender("chromium", "Chromium --app", chromium),
    ] + as_user(args, start) + experiments


class Session:
    """One program, started cold and left running until stop()."""

    def __init__(self, program, site, scratch, settle, own_home=False):
        self.program, self.site = program, site
        self.workdir = Path(tempfile.mkdtemp(prefix=f"{program.name}-", dir=scratch))
        self.home = self.workdir / "home" if own_home else None
        self.settle = settle
        self.start_ms = self.frame_ms = self.memory = None
        self.error = None

    def start(self, timeout):
        mark = self.site.mark()
        self.process = self.program.launch(self.workdir, self.home)
        hit = self.site.wait_for(mark, lambda p: p.split("?", 1)[0] == START_PATH, timeout)
        if hit is None:
            self.error = f"no request for {START_PATH} within {timeout:.0f} s"
            return False
        index, request = hit
        self.start_ms = (request.time_ns - self.process.started_ns) / 1e6
        loaded = self.site.wait_for(index, lambda p: p.startswith(LOADED_PATH), timeout)
        if loaded is None:
            self.error = "the start page did not finish loading"
            return False
        self.marker = loaded[0]
        frame = self.site.wait_for(index, lambda p: p.startswith(FRAME_PATH), timeout)
        self.frame_ms = None if frame is None else (frame[1].time_ns - self.process.started_ns) / 1e6
        time.sleep(self.settle)
        self.memory = tree_memory(self.process.pid)
        return True

    def stop(self):
        self.process.stop()
        shutil.rmtree(self.workdir / "profile", ignore_errors=True)
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
        for var in ("xdg_config_home", "xdg_cache_home", "xdg_data_home"):
            shutil.rmtree(self.workdir / var, ignore_errors=True)


# --------------------------------------------------------------------------
# measurements


def measure_starts(args, site, progs, scratch):
    """Alternating cold starts; the first round only warms the file cache."""
    results = {p.name: {"start": [], "frame": [], "rss": [], "pss": [], "uss": [], "pages": [], "procs": [], "errors": []}
               for p in progs}
    for round_no in range(args.runs + 1):
        order = progs[round_no % len(progs):] + progs[:round_no % len(progs)]
        for program in order:
            session = Session(program, site, scratch, args.settle)
            ok = session.start(args.timeout)
            session.stop()
            tag = "warm-up" if round_no == 0 else f"run {round_no}"
            if not ok:
                results[program.name]["errors"].append(session.error)
                print(f"  {tag:8} {program.label:22} {session.error}", file=sys.stderr)
                continue
            rss, pss, uss, pages, count = session.memory
            print(f"  {tag:8} {program.label:22} start {session.start_ms:7.1f} ms   first frame {fmt(session.frame_ms, ' ms')}"
                  f"   RSS {rss / 1024:6.1f} MiB   PSS {pss / 1024:6.1f} MiB   USS {uss / 1024:6.1f} MiB   pages once {pages / 1024:6.1f} MiB"
                  f"   {count} processes",
                  file=sys.stderr)
            if round_no == 0:
                continue
            r = results[program.name]
            r["start"].append(session.start_ms)
            if session.frame_ms is not None:
                r["frame"].append(session.frame_ms)
            r["rss"].append(rss / 1024)
            r["pss"].append(pss / 1024)
            r["uss"].append(uss / 1024)
            r["pages"].append(pages / 1024)
            r["procs"].append(count)
    return results


def type_text(text, select=True):
    if select:
        driver.xdotool("key", "--clearmodifiers", "ctrl+a")
    driver.xdotool("type", "--delay", "1", text)


def one_search(site, keyboard, keywords, expect, timeout=10.0):
    """Presses Enter after the text is in place. The latency to the results
    request, the time the X server took the press, the request path, and the
    latency to the results page's first frame (None if it never reported)."""
    time.sleep(0.15)  # let the typed text settle so only Enter is measured
    mark = site.mark()
    before, after = keyboard.press_enter()
    hit = site.wait_for(mark, lambda p: p.startswith(RESULTS_PATH) and f"q={keywords}" in p, timeout)
    if hit is None:
        return None
    index, request = hit
    if not expect(request.path):
        return None
    site.wait_for(index, lambda p: p.startswith(LOADED_PATH), timeout)
    frame = site.wait_for(index, lambda p: p.startswith(FRAME_PATH) and RESULTS_PATH.replace("/", "%2F") in p, timeout)
    frame_ms = None if frame is None else (frame[1].time_ns - before) / 1e6
    return (request.time_ns - before) / 1e6, (after - before) / 1e6, request.path, frame_ms


class Searcher:
    """Searches in one running program as its user would: ours types into
    its keyword box (which adds the file-type term), the boxed floor into its
    own line edit, and the others into the page's own search field."""

    def __init__(self, session, site, keyboard):
        self.session, self.site, self.keyboard = session, site, keyboard
        self.kind = {"ours": "ours", "floor-box": "boxed"}.get(session.program.name, "page")
        self.window, self.geometry = session.process.largest_window(10)
        self.tabs = None
        self.click = None
        self.note = f"window {self.geometry}"

    def expect(self, path):
        if self.kind == "ours":
            return "filetype" in path
        if self.kind == "boxed":
            return "via=box" in path
        return "filetype" not in path and "via=box" not in path

    def locate(self, phases=("start", "after a search")):
        """Ours: counts the Tabs that lead to the keyword box, at start and
        then from the browser, where each search leaves the focus. A Failure
        if Tab never gets there."""
        if self.kind != "ours":
            return
        tabs = []
        for phase in phases:
            for n in range(1, MAX_TABS + 1):
                driver.xdotool("key", "Tab")
                probe = f"locate{len(tabs)}x{n}x{now_ns() % 100000}"
                type_text(probe, select=False)
                if one_search(self.site, self.keyboard, probe, self.expect, timeout=2.0):
                    tabs.append(n)
                    break
            else:
                raise driver.Failure(f"Tab never reached the keyword box ({phase})")
        self.tabs = tabs[-1]
        if len(tabs) == 2:
            self.note += f"; keyword box reached with {tabs[0]} Tab(s) at start, {tabs[1]} after a search"

    def locate_by_click(self):
        """Ours: finds where a click lands in the keyword box (below the
        skin's caption bar), for where Tab cannot lead there (a PDF viewer
        keeps it among its own controls). Later searches click there."""
        x, y, _, _ = driver.window_area(self.window)
        for allowance in range(0, 73, 12):
            point = (x + BOX_IN_CLIENT[0], y + BOX_IN_CLIENT[1] + allowance)
            self.click = point
            if self.search(f"click{allowance}x{now_ns() % 100000}", timeout=2.0):
                return
        self.click = None
        raise driver.Failure("no click landed in the keyword box")

    def search(self, keywords, timeout=10.0):
        """(Enter to request ms, press ms, path, Enter to first frame ms), or None."""
        if self.kind == "ours" and self.click:
            driver.click_at(*self.click)
            type_text(keywords)
        elif self.kind == "ours":
            for _ in range(self.tabs):
                driver.xdotool("key", "Tab")
            type_text(keywords, select=False)
        elif self.kind == "boxed":
            type_text(keywords)
        else:
            width, height = driver.window_size(self.window)
            driver.xdotool("mousemove", "--window", self.window, str(width // 2), str(height // 2), "click", "1")
            type_text(keywords)
        return one_search(self.site, self.keyboard, keywords, self.expect, timeout)


def measure_latency(args, site, program, scratch, keyboard, searches, first=0):
    """Enter to results request and to the results page's first frame, over
    `searches` searches in one session."""
    session = Session(program, site, scratch, args.settle)
    out = {"latency": [], "inject": [], "frame": [], "xdotool": [], "error": None, "note": ""}
    try:
        if not session.start(args.timeout):
            out["error"] = session.error
            return out
        try:
            searcher = Searcher(session, site, keyboard)
            searcher.locate()
        except driver.Failure as failure:
            out["error"] = str(failure)
            return out
        out["note"] = searcher.note
        for i in range(first, first + searches):
            got = searcher.search(f"quest{i}")
            if got is None:
                out["error"] = f"search {i} sent no results request"
                break
            latency, inject, _, frame = got
            out["latency"].append(latency)
            out["inject"].append(inject)
            if frame is not None:
                out["frame"].append(frame)
        # For comparison: what the same press costs through xdotool.
        for _ in range(5):
            t = now_ns()
            driver.xdotool("key", "--delay", "0", "shift")
            out["xdotool"].append((now_ns() - t) / 1e6)
    finally:
        session.stop()
    return out


def tree_cpu_ms(root):
    """CPU time (user + system) in ms that the process tree's live processes
    have used so far."""
    ticks = 0
    for pid in driver.process_tree(root):
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        ticks += int(fields[11]) + int(fields[12])
    return ticks * 1000 / os.sysconf("SC_CLK_TCK")


def cpu_over(root, seconds):
    """CPU ms per second of the tree over `seconds`."""
    before = tree_cpu_ms(root)
    time.sleep(seconds)
    return (tree_cpu_ms(root) - before) / seconds


def measure_idle(args, site, program, scratch):
    """CPU of the tree while it shows the loaded start page, then while its
    window is minimised, then (ours) rolled up through its system menu."""
    session = Session(program, site, scratch, args.settle)
    out = {"shown": None, "minimised": None, "rolled up": None, "error": None,
           "hidden when minimised": None, "hidden when rolled up": None}

    def page_hidden(since):
        """Whether the page was told it is hidden since that mark."""
        hit = site.wait_for(since, lambda p: p.startswith(VISIBILITY_PATH + "?hidden"), 2)
        return hit is not None
    try:
        if not session.start(args.timeout):
            out["error"] = session.error
            return out
        pid = session.process.pid
        window, _ = session.process.largest_window(10)
        out["shown"] = cpu_over(pid, args.idle)
        mark = site.mark()
        driver.xdotool("windowminimize", "--sync", window, check=False)
        time.sleep(1)
        out["minimised"] = cpu_over(pid, args.idle)
        out["hidden when minimised"] = page_hidden(mark)
        if program.name == "ours":
            driver.xdotool("windowactivate", "--sync", window, check=False)
            driver.activate(window, timeout=10)
            height = driver.window_size(window)[1]
            time.sleep(1)
            mark = site.mark()
            driver.xdotool("key", "--clearmodifiers", "alt+space")
            time.sleep(0.5)
            driver.xdotool("key", "l")
            driver.wait_until("the window to roll up", lambda: driver.window_size(window)[1] < height / 2, timeout=10)
            time.sleep(1)
            out["rolled up"] = cpu_over(pid, args.idle)
            out["hidden when rolled up"] = page_hidden(mark)
    except driver.Failure as failure:
        out["error"] = str(failure)
    finally:
        session.stop()
    return out


def wait_for_file(folder, name, size, timeout):
    """True once folder/name holds `size` bytes (a browser writes elsewhere
    first and renames it when done)."""
    deadline = time.monotonic() + timeout
    path = Path(folder) / name
    while time.monotonic() < deadline:
        try:
            if path.stat().st_size == size:
                return True
        except OSError:
            pass
        time.sleep(0.02)
    return False


def measure_download(args, site, program, scratch, keyboard):
    """Seconds and CPU ms from the request for the 1 GiB file until the
    file is whole in the Downloads folder; started from a search whose
    results page opens it."""
    session = Session(program, site, scratch, args.settle, own_home=True)
    out = {"seconds": None, "cpu": None, "error": None}
    try:
        if not session.start(args.timeout):
            out["error"] = session.error
            return out
        searcher = Searcher(session, site, keyboard)
        searcher.locate()
        mark = site.mark()
        cpu_before = tree_cpu_ms(session.process.pid)
        if searcher.search("download") is None:
            raise driver.Failure("the download search sent no results request")
        hit = site.wait_for(mark, lambda p: p == DOWNLOAD_PATH, 10)
        if hit is None:
            raise driver.Failure("the file was never asked for")
        if not wait_for_file(session.home / "Downloads", "big.bin", DOWNLOAD_SIZE, 300):
            raise driver.Failure("the file was not whole in Downloads within 300 s")
        out["seconds"] = (now_ns() - hit[1].time_ns) / 1e9
        out["cpu"] = tree_cpu_ms(session.process.pid) - cpu_before
    except driver.Failure as failure:
        out["error"] = str(failure)
    finally:
        session.stop()
    return out


def measure_curl(site, scratch):
    """The same file through curl into a file: seconds and CPU ms."""
    target = Path(tempfile.mkdtemp(dir=scratch)) / "big.bin"
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = now_ns()
    done = subprocess.run(["curl", "--silent", "--noproxy", "*", "--output", str(target), site.url(DOWNLOAD_PATH)])
    seconds = (now_ns() - started) / 1e9
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    size = target.stat().st_size if target.exists() else 0
    target.unlink(missing_ok=True)
    if done.returncode != 0 or size != DOWNLOAD_SIZE:
        return {"seconds": None, "cpu": None, "error": f"curl failed ({done.returncode}, {size} bytes)"}
    cpu = (after.ru_utime - usage.ru_utime + after.ru_stime - usage.ru_stime) * 1000
    return {"seconds": seconds, "cpu": cpu, "error": None}


def measure_growth(args, site, program, scratch, keyboard):
    """Memory (pages once, MiB) of one session after the first search, then
    every so often over `args.growth` searches, then after opening each of
    `args.pdfs` PDF results in turn."""
    session = Session(program, site, scratch, args.settle)
    out = {"searches": [], "pdfs": [], "error": None}
    try:
        if not session.start(args.timeout):
            out["error"] = session.error
            return out
        searcher = Searcher(session, site, keyboard)
        searcher.locate()
        step = max(1, args.growth // 20)
        for i in range(1, args.growth + 1):
            if searcher.search(f"grow{i}") is None:
                raise driver.Failure(f"search {i} sent no results request")
            if i == 1 or i % step == 0 or i == args.growth:
                time.sleep(0.5)
                out["searches"].append((i, tree_memory(session.process.pid)[3] / 1024))
        for n in range(1, args.pdfs + 1):
            # The results page opens the document the keywords name, as a
            # click on a PDF result would; from the PDF viewer the keyword
            # box is reached with a click.
            mark = site.mark()
            if searcher.search(f"openpdf{n}") is None:
                raise driver.Failure(f"PDF search {n} sent no results request")
            if site.wait_for(mark, lambda p: p.startswith(f"/docs/{n}.pdf"), 10) is None:
                raise driver.Failure(f"PDF {n} was never asked for")
            time.sleep(1.5)
            out["pdfs"].append((n, tree_memory(session.process.pid)[3] / 1024))
            if searcher.click is None:
                searcher.locate_by_click()
    except driver.Failure as failure:
        out["error"] = str(failure)
    finally:
        session.stop()
    return out


def measure_addresses(args):
    out = subprocess.run([str(args.address_bench), "--benchmark_format=json",
                          "--benchmark_min_time=0.5", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    rows = []
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        size = int(b["run_name"].split("/")[-1])
        unit = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        rows.append((size, b["real_time"] * unit, b["bytes_per_second"]))
    return sorted(rows)


# --------------------------------------------------------------------------
# report


def measure_previews(args, site, scratch):
    print("previews", file=sys.stderr)
    chromium = chromium_command(args, site.url(START_PATH), os.geteuid() != 0)
    figures = previews.measure(args.program, site, scratch, max(1, args.preview_runs),
                               memory=lambda pid: tree_memory(pid)[3], chromium=chromium)
    return previews.table(figures)


def machine():
    cpu = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem = int(re.search(r"MemTotal:\s+(\d+)", Path("/proc/meminfo").read_text()).group(1))
    return cpu, os.cpu_count(), mem / 1024 / 1024, platform.release()


def fmt(value, unit="", digits=1):
    return "n/a" if value is None else f"{value:.{digits}f}{unit}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def verdict(value, goal):
    if value is None:
        return "not measured"
    return "meets" if value <= goal else "misses"


def write_plot(out_path, growth):
    """A small SVG of memory (pages once) over the growth session."""
    points = [(f"search {n}", v) for n, v in growth.get("searches", [])] + [(f"PDF {n}", v) for n, v in growth.get("pdfs", [])]
    if not points:
        return
    width, height, left, bottom, top = 640, 240, 56, 34, 14
    low = 0.0
    high = max(v for _, v in points) * 1.15
    step = (width - left - 16) / max(1, len(points) - 1)

    def x(i):
        return left + i * step

    def y(v):
        return top + (height - top - bottom) * (1 - (v - low) / (high - low))

    first = points[0][1]
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<rect width="{width}" height="{height}" fill="white"/>']
    for fraction in (0, 0.25, 0.5, 0.75, 1):
        v = low + (high - low) * fraction
        parts.append(f'<line x1="{left}" x2="{width - 16}" y1="{y(v):.1f}" y2="{y(v):.1f}" stroke="#ddd"/>')
        parts.append(f'<text x="{left - 6}" y="{y(v) + 4:.1f}" text-anchor="end">{v:.0f}</text>')
    limit = first * 1.10
    parts.append(f'<line x1="{left}" x2="{width - 16}" y1="{y(limit):.1f}" y2="{y(limit):.1f}" '
                 f'stroke="#c33" stroke-dasharray="4 3"/>')
    parts.append(f'<text x="{width - 18}" y="{y(limit) - 4:.1f}" text-anchor="end" fill="#c33">first + 10 %</text>')
    line = " ".join(f"{x(i):.1f},{y(v):.1f}" for i, (_, v) in enumerate(points))
    parts.append(f'<polyline points="{line}" fill="none" stroke="#2a6ebb" stroke-width="2"/>')
    for i, (label, v) in enumerate(points):
        parts.append(f'<circle cx="{x(i):.1f}" cy="{y(v):.1f}" r="2.5" fill="#2a6ebb"><title>{label}: {v:.1f} MiB</title></circle>')
    searches = len(growth.get("searches", []))
    parts.append(f'<text x="{left}" y="{height - 8}">searches 1 to {growth["searches"][-1][0] if searches else 0}</text>')
    if growth.get("pdfs"):
        parts.append(f'<text x="{x(searches):.1f}" y="{height - 8}">then PDFs 1 to {growth["pdfs"][-1][0]}</text>')
    parts.append(f'<text x="12" y="{top + 2}" dominant-baseline="hanging" transform="rotate(-90 12 {top + 2})" '
                 f'text-anchor="end">MiB, pages once</text>')
    parts.append("</svg>")
    Path(out_path).write_text("\n".join(parts) + "\n")


def no_graphics_device():
    """As the program decides it: no /dev/dri, or nothing in it."""
    try:
        return not os.listdir("/dev/dri")
    except OSError:
        return True


def met(value, goal):
    if value is None:
        return "not measured"
    return "yes" if value <= goal else "no"


def report(args, starts, latency, idle, growth, downloads, addresses, versions):
    lines = []
    add = lines.append
    med = {name: {k: median(v) for k, v in r.items() if k != "errors"} for name, r in starts.items()}
    lat = {name: {k: median(r[k]) for k in ("latency", "frame")} for name, r in latency.items()}
    cpu, cores, mem_gib, kernel = machine()
    # The program draws the page with Qt Quick's software backend where there
    # is no graphics device; the bare view drawn the same way is its floor.
    same = "floor-software" if no_graphics_device() else "floor"
    add(f"Quillora benchmarks, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    add(f"Machine: {cpu}, {cores} cores, {mem_gib:.1f} GiB, Linux {kernel}; "
        f"Qt {versions['qt']}; {versions['chromium']}; "
        + ("no graphics device, so the program draws in software" if same == "floor-software" else "a graphics device"))
    add(f"Display: Xvfb 1280x1024x24 with openbox (scripts/with-desktop); the programs alternate; "
        f"{args.runs} cold starts each after one warm-up round; medians; run as {'root' if os.geteuid() == 0 else 'an ordinary user'}")
    add("")
    add("| figure | Quillora | bare view | bare view, software Qt Quick | Chromium --app "
        "| Quillora / bare view | Quillora / Chromium | goal | met |")
    add("|---|---|---|---|---|---|---|---|---|")
    floor_name = "bare view drawn the same way" if same == "floor-software" else "bare view"

    def add_row(title, values, unit, digits, floor_key, goals):
        o, f, fs, c = values
        floor_value = {"floor": f, "floor-software": fs}[floor_key]
        goal_text = "; ".join(text for text, _ in goals)
        verdicts = "; ".join(verdict for _, verdict in goals)
        add(f"| {title} | {fmt(o, unit, digits)} | {fmt(f, unit, digits)} | {fmt(fs, unit, digits)} | {fmt(c, unit, digits)} "
            f"| {fmt(ratio(o, floor_value), '', 2)}{' (same way)' if floor_key == 'floor-software' and o is not None else ''} "
            f"| {fmt(ratio(o, c), '', 2)} | {goal_text} | {verdicts} |")

    def starts_row(title, key, unit, goals=(), digits=1, floor_key="floor"):
        add_row(title, [med.get(n, {}).get(key) for n in ("ours", "floor", "floor-software", "chromium")],
                unit, digits, floor_key, goals)

    def ratio_goal(key, versus, bound, name, table=med):
        value = ratio(table["ours"][key], table[versus][key]) if versus in table else None
        return f"≤ {bound:.2f} × {name}", met(value, bound)

    starts_row("cold start to GET start page", "start", " ms",
               [ratio_goal("start", same, 1.03, floor_name), ratio_goal("start", "chromium", 0.65, "Chromium")],
               floor_key=same)
    starts_row("cold start to the start page's first frame", "frame", " ms", floor_key=same)
    starts_row("memory once the start page has loaded: resident pages of the tree, each counted once", "pages", " MiB",
               [ratio_goal("pages", "floor", 0.95, "bare view"), ratio_goal("pages", "chromium", 0.55, "Chromium")])
    starts_row("PSS, whole process tree", "pss", " MiB")
    starts_row("USS (private pages only), whole process tree", "uss", " MiB")
    starts_row("RSS, whole process tree (shared pages counted per process)", "rss", " MiB")
    starts_row("processes in the tree", "procs", "", digits=0)

    def latency_row(title, key, goals, digits=2):
        add_row(title, [lat.get(n, {}).get(key) for n in ("ours", "floor", "floor-software", "chromium")],
                " ms", digits, "floor", goals)

    latency_row(f"Enter → results request, median of {args.searches} (the others: the page's own form)", "latency",
                [("≤ 15 ms", met(lat.get("ours", {}).get("latency"), 15.0))])
    latency_row(f"Enter → the results page's first frame, median of {args.searches}", "frame",
                [ratio_goal("frame", "chromium", 0.8, "Chromium", lat)])
    box = lat.get("floor-box", {})
    add(f"| Enter → request and → first frame, bare view with a line edit calling load() | | "
        f"{fmt(box.get('latency'), ' ms', 2)}, {fmt(box.get('frame'), ' ms', 2)} | | | | | | |")

    def idle_row(title, key):
        values = [idle.get(n, {}).get(key) for n in ("ours", "floor", "floor-software", "chromium")]
        ours, floor = values[0], values[1]
        goals = [(f"≤ {IDLE_GOAL:.0f} ms/s", met(ours, IDLE_GOAL))]
        if key != "rolled up":
            goals.append(("≤ bare view", met(None if ours is None or floor is None else ours - floor, 0.0)))
        add_row(title, values, " ms/s", 1, "floor", goals)

    idle_row(f"idle CPU of the tree, start page shown, over {args.idle:.0f} s", "shown")
    idle_row(f"idle CPU of the tree, window minimised, over {args.idle:.0f} s", "minimised")
    idle_row(f"idle CPU of the tree, window rolled up, over {args.idle:.0f} s", "rolled up")

    searches, pdfs = growth.get("searches", []), growth.get("pdfs", [])
    # The first PDF loads the engine's PDF viewer once; growth is what comes after.
    for label, points in ((f"{searches[-1][0] if searches else args.growth} searches, against after the first", searches),
                          (f"opening {pdfs[-1][0] if pdfs else args.pdfs} PDF results in turn, against after the first PDF", pdfs)):
        value = points[-1][1] / points[0][1] - 1 if len(points) > 1 else None
        add(f"| memory growth after {label} (pages once) "
            f"| {fmt(None if value is None else value * 100, ' %', 1)} | | | | | | ≤ 10 % | {met(value, 0.10)} |")
    def throughput(name):
        seconds = downloads.get(name, {}).get("seconds")
        return None if seconds is None else DOWNLOAD_SIZE / (1 << 20) / seconds

    def cpu_s(name):
        cpu = downloads.get(name, {}).get("cpu")
        return None if cpu is None else cpu / 1000

    ours_rate, chromium_rate, curl_rate = throughput("ours"), throughput("chromium"), throughput("curl")
    ours_to_curl = ratio(ours_rate, curl_rate)
    add(f"| download of a 1 GiB file from the loopback site into Downloads: throughput (curl: {fmt(curl_rate, ' MiB/s', 0)}) "
        f"| {fmt(ours_rate, ' MiB/s', 0)} | | | {fmt(chromium_rate, ' MiB/s', 0)} | {fmt(ours_to_curl, '', 2)} × curl "
        f"| {fmt(ratio(ours_rate, chromium_rate), '', 2)} | ≥ 0.90 × curl "
        f"| {'not measured' if ours_to_curl is None else ('yes' if ours_to_curl >= 0.9 else 'no')} |")
    add(f"| CPU time of that download (curl: {fmt(cpu_s('curl'), ' s', 2)}) | {fmt(cpu_s('ours'), ' s', 2)} | | | "
        f"{fmt(cpu_s('chromium'), ' s', 2)} | {fmt(ratio(cpu_s('ours'), cpu_s('curl')), '', 2)} × curl "
        f"| {fmt(ratio(cpu_s('ours'), cpu_s('chromium')), '', 2)} | | |")
    add("")
    if searches or pdfs:
        add(f"Memory over one session (pages once, MiB): after search "
            + ", ".join(f"{n}: {v:.0f}" for n, v in searches)
            + ("; after PDF " + ", ".join(f"{n}: {v:.0f}" for n, v in pdfs) if pdfs else "") + ".")
    if growth.get("error"):
        add(f"  growth: {growth['error']}")
    for name, r in downloads.items():
        if r.get("error"):
            add(f"  download, {name}: {r['error']}")
    for name, r in idle.items():
        if r.get("error"):
            add(f"  idle, {name}: {r['error']}")
    told = [f"{name}: {'hidden' if r.get(key) else 'still visible'} when {key.split(' when ')[1]}"
            for name, r in idle.items() for key in ("hidden when minimised", "hidden when rolled up")
            if r.get(key) is not None]
    if told:
        add("What the page was told (document.visibilityState): " + "; ".join(told) + ".")
    add("PSS shares each page among all processes mapping it, so other programs using the same libraries at the "
        "same time (other Qt programs, say) lower it; USS counts only pages no other process maps. "
        "A page's first frame is its first requestAnimationFrame after load, reported to the site.")
    inject = [v for r in latency.values() for v in r["inject"]]
    xdo = [v for r in latency.values() for v in r["xdotool"]]
    add(f"Enter is pressed through XTEST from the driver; latency runs from just before the press to the site "
        f"reading the request line. The press itself (XTestFakeKeyEvent + XSync round trip) takes "
        f"{fmt(median(inject), ' ms', 3)} (max {fmt(max(inject) if inject else None, ' ms', 3)}) and is included; "
        f"a key press through xdotool would take {fmt(median(xdo), ' ms', 1)} to return.")
    for name, r in latency.items():
        if r["latency"]:
            add(f"  {name}: Enter → request min {min(r['latency']):.2f} ms, max {max(r['latency']):.2f} ms"
                + (f"; {r['note']}" if r["note"] else ""))
        if r["error"]:
            add(f"  {name}: {r['error']}")
    for name, r in starts.items():
        if r["errors"]:
            add(f"  {name}: {len(r['errors'])} start(s) failed: {r['errors'][0]}")
        if r["start"]:
            add(f"  {name}: start min {min(r['start']):.0f} ms, max {max(r['start']):.0f} ms; "
                f"pages once min {min(r['pages']):.0f} MiB, max {max(r['pages']):.0f} MiB")
    add("")
    if "ours-user" in starts:
        user_same = same + "-user"
        add(f"As the ordinary user {args.user or ''} (the engine's sandbox on), in the same rounds:")
        add("")
        add("| figure | Quillora | bare view | bare view, software Qt Quick | Chromium --app "
            "| Quillora / bare view | Quillora / Chromium | goal | met |")
        add("|---|---|---|---|---|---|---|---|---|")
        names = ("ours-user", "floor-user", "floor-software-user", "chromium-user")

        def user_goal(key, versus, bound, name):
            value = ratio(med["ours-user"][key], med[versus][key]) if versus in med else None
            return f"≤ {bound:.2f} × {name}", met(value, bound)

        def user_row(title, key, unit, goals, floor_key):
            add_row(title, [med.get(n, {}).get(key) for n in names], unit, 1, floor_key, goals)

        user_row("cold start to GET start page", "start", " ms",
                 [user_goal("start", user_same, 1.03, floor_name), user_goal("start", "chromium-user", 0.65, "Chromium")],
                 same)
        user_row("cold start to the start page's first frame", "frame", " ms", [], same)
        user_row("memory once the start page has loaded (pages once)", "pages", " MiB",
                 [user_goal("pages", "floor-user", 0.95, "bare view"), user_goal("pages", "chromium-user", 0.55, "Chromium")],
                 "floor")
        user_row("processes in the tree", "procs", "", [], "floor")
        add("")
    experiments = [name for name in starts if name.startswith("experiment:")]
    if experiments:
        add("Start-up variants (same rounds, same display):")
        add("")
        add("| variant | cold start to GET start page | / Quillora | / bare view | / bare view, software | / Chromium "
            "| first frame | pages once | pages once / bare view | pages once / Chromium |")
        add("|---|---|---|---|---|---|---|---|---|---|")
        for name in experiments:
            value, pages = med[name]["start"], med[name]["pages"]
            add(f"| {name.split(':', 1)[1]} | {fmt(value, ' ms')} | {fmt(ratio(value, med['ours']['start']), '', 2)} "
                f"| {fmt(ratio(value, med['floor']['start']), '', 2)} | {fmt(ratio(value, med['floor-software']['start']), '', 2)} "
                f"| {fmt(ratio(value, med['chromium']['start']), '', 2)} | {fmt(med[name]['frame'], ' ms')} "
                f"| {fmt(pages, ' MiB')} | {fmt(ratio(pages, med['floor']['pages']), '', 2)} "
                f"| {fmt(ratio(pages, med['chromium']['pages']), '', 2)} |")
        add("")
    add("search::resultsAddress (Google Benchmark, median of 3):")
    add("")
    add("| keywords | time per address | throughput | time per keyword byte |")
    add("|---|---|---|---|")
    for size, ns, bps in addresses:
        add(f"| {size} B | {ns / 1000:.2f} µs | {bps / 1024 / 1024:.0f} MiB/s | {ns / size:.2f} ns |")
    if len(addresses) >= 2:
        (s1, t1, _), (s2, t2, _) = addresses[-2], addresses[-1]
        add("")
        add(f"From {s1} B to {s2} B the keywords grow {s2 / s1:.0f}× and the time {t2 / t1:.1f}×.")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--floor", type=Path, required=True)
    parser.add_argument("--address-bench", type=Path, required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--searches", type=int, default=21, help="searches per program, in all passes")
    parser.add_argument("--passes", type=int, default=3, help="sessions per program for the searches")
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds to wait after the start page loaded before reading memory")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--idle", type=float, default=30.0, help="seconds of each idle CPU reading (0: none)")
    parser.add_argument("--growth", type=int, default=200, help="searches in the memory growth session (0: none)")
    parser.add_argument("--pdfs", type=int, default=20, help="PDF results opened after those searches")
    parser.add_argument("--no-download", dest="download", action="store_false",
                        help="leave out the 1 GiB download")
    parser.add_argument("--previews", action="store_true",
                        help="measure only the office-document previews (bench/preview.py), beside their goals")
    parser.add_argument("--preview-runs", type=int, default=3, help="rounds of the previews (0: none)")
    parser.add_argument("--qt-version", default="unknown")
    parser.add_argument("--output", type=Path, help="also write the table here")
    parser.add_argument("--user", help="as root, also measure the starts as this ordinary user")
    parser.add_argument("--plot", type=Path, help="write the memory growth plot (SVG) here")
    parser.add_argument("--experiment", action="append", default=[], metavar="NAME=[VAR=VALUE...] PROGRAM [ARG...]",
                        help="a variant whose start is measured in the same rounds; @START@ in an "
                             "argument stands for the start page's address")
    parser.add_argument("--report-only", type=Path, metavar="JSON",
                        help="print the table again from the figures an earlier run saved beside --output")
    args = parser.parse_args()
    if args.report_only:
        saved = json.loads(args.report_only.read_text())
        args.runs, args.searches, args.user = saved["runs"], saved["searches"], saved.get("user")
        print(report(args, saved["starts"], saved["latency"], saved["idle"], saved["growth"],
                     saved.get("downloads", {}), saved["addresses"], saved["versions"]))
        return

    scratch = Path(tempfile.mkdtemp(prefix="quillora-bench-"))
    scratch.chmod(0o755)  # the ordinary user's folders are in it
    site = start_site(args.port)
    if args.previews:
        try:
            print(measure_previews(args, site, scratch))
        finally:
            site.stop()
            shutil.rmtree(scratch, ignore_errors=True)
        return
    try:
        chromium_version = subprocess.run([args.chromium, "--version"], capture_output=True,
                                          text=True).stdout.strip() or "Chromium (version unknown)"
        progs = programs(args, site)
        print("cold starts:", file=sys.stderr)
        starts = measure_starts(args, site, progs, scratch)
        keyboard = Keyboard()
        latency = {}
        boxed = Contender("floor-box", "bare QWebEngineView with a line edit",
                        [str(args.floor), site.url(START_PATH), site.url(RESULTS_PATH) + "?via=box&q="])
        # In passes, each program in turn, so that a change in the machine's
        # load falls on all of them alike.
        passes = max(1, args.passes)
        per_pass = -(-args.searches // passes)
        for n in range(passes):
            for program in [p for p in progs if p.name in ("ours", "floor", "chromium")] + [boxed]:
                print(f"searches, pass {n + 1}: {program.label}", file=sys.stderr)
                got = measure_latency(args, site, program, scratch, keyboard, per_pass, n * per_pass)
                pooled = latency.setdefault(program.name, {"latency": [], "inject": [], "frame": [], "xdotool": [],
                                                           "error": None, "note": ""})
                for key in ("latency", "inject", "frame", "xdotool"):
                    pooled[key] += got[key]
                pooled["note"] = got["note"] or pooled["note"]
                pooled["error"] = got["error"] or pooled["error"]
        args.searches = per_pass * passes
        idle = {}
        if args.idle > 0:
            for program in [p for p in progs if p.name in ("ours", "floor", "floor-software", "chromium")]:
                print(f"idle: {program.label}", file=sys.stderr)
                idle[program.name] = measure_idle(args, site, program, scratch)
        growth = {}
        if args.growth > 0:
            print(f"growth: {args.growth} searches, {args.pdfs} PDFs", file=sys.stderr)
            growth = measure_growth(args, site, progs[0], scratch, keyboard)
            if args.plot:
                write_plot(args.plot, growth)
        downloads = {}
        if args.download:
            for program in [p for p in progs if p.name in ("ours", "chromium")]:
                print(f"download: {program.label}", file=sys.stderr)
                downloads[program.name] = measure_download(args, site, program, scratch, keyboard)
            downloads["curl"] = measure_curl(site, scratch)
        print("address throughput", file=sys.stderr)
        addresses = measure_addresses(args)
        versions = {"qt": args.qt_version, "chromium": chromium_version}
        if args.output:
            # Everything measured, so that the table can be made again (--report-only).
            args.output.with_suffix(".json").write_text(json.dumps(
                {"starts": starts, "latency": latency, "idle": idle, "growth": growth, "downloads": downloads, "addresses": addresses,
                 "versions": versions, "runs": args.runs, "searches": args.searches, "user": args.user}))
        table = report(args, starts, latency, idle, growth, downloads, addresses, versions)
        if args.preview_runs > 0:
            table += "\n\n" + measure_previews(args, site, scratch)
        print(table)
        if args.output:
            args.output.write_text(table + "\n")
    finally:
        site.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
