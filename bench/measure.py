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
import re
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
from loopback_site import LoopbackSite  # noqa: E402

START_PATH = "/search/quillora.html"
RESULTS_PATH = "/search/quilloraresult.html"
LOADED_PATH = "/search/loaded"

# Qt on this desktop never receives an injected button press (the window
# manager's click-to-focus grab takes it), so the keyword box is reached with Tab:
# it selects its text when Tab focuses it, and typing replaces it.
MAX_TABS = 8


def now_ns():
    return time.monotonic_ns()


def median(values):
    return statistics.median(values) if values else None


# --------------------------------------------------------------------------
# the loopback site

# The keyword box fills the page, so a click anywhere in the view lands in it.
# Each page reports its own load by requesting LOADED_PATH, so the driver can
# tell when it has finished loading.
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
addEventListener("load", function () {{
  new Image().src = "/search/loaded?" + encodeURIComponent(location.pathname) + "&" + Date.now();
}});
</script>
</body></html>
"""

PAGES = {
    START_PATH: PAGE.format(title="Quillora search"),
    RESULTS_PATH: PAGE.format(title="Quillora results"),
}


def start_site(port):
    return LoopbackSite(port, pages=PAGES, beacons=[LOADED_PATH])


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
    """A program measured: its command and the variables it runs with."""

    def __init__(self, name, label, command, env=None):
        self.name, self.label, self.command, self.env = name, label, command, env or {}

    def launch(self, workdir):
        """Starts it in a session of its own, so that stopping it ends every
        helper process it started."""
        env = dict(self.env)
        # A fresh profile every time: nothing cached from an earlier run.
        for var in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env[var] = str(workdir / var.lower())
        command = [part.replace("@PROFILE@", str(workdir / "profile")) for part in self.command]
        return driver.Program(command, home=os.environ.get("HOME", workdir / "home"), env=env,
                              output=workdir / "output.log", own_session=True)


def programs(args, site):
    start = site.url(START_PATH)
    chromium = [args.chromium, f"--app={start}", "--user-data-dir=@PROFILE@", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--start-maximized"]
    if os.geteuid() == 0:
        chromium.append("--no-sandbox")
    # The engine in ours and the floor reads its extra switches (a desktop
    # may set a proxy that keeps it off the network) from this variable;
    # Chromium gets the same ones, so all three run with the same settings.
    chromium += os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "").split()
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
        Contender("chromium", "Chromium --app", chromium),
    ] + experiments


class Session:
    """One program, started cold and left running until stop()."""

    def __init__(self, program, site, scratch, settle):
        self.program, self.site = program, site
        self.workdir = Path(tempfile.mkdtemp(prefix=f"{program.name}-", dir=scratch))
        self.settle = settle
        self.start_ms = self.memory = None
        self.error = None

    def start(self, timeout):
        mark = self.site.mark()
        self.process = self.program.launch(self.workdir)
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
        time.sleep(self.settle)
        self.memory = tree_memory(self.process.pid)
        return True

    def stop(self):
        self.process.stop()
        shutil.rmtree(self.workdir / "profile", ignore_errors=True)
        for var in ("xdg_config_home", "xdg_cache_home", "xdg_data_home"):
            shutil.rmtree(self.workdir / var, ignore_errors=True)


# --------------------------------------------------------------------------
# measurements


def measure_starts(args, site, progs, scratch):
    """Alternating cold starts; the first round only warms the file cache."""
    results = {p.name: {"start": [], "rss": [], "pss": [], "uss": [], "pages": [], "procs": [], "errors": []} for p in progs}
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
            print(f"  {tag:8} {program.label:22} start {session.start_ms:7.1f} ms"
                  f"   RSS {rss / 1024:6.1f} MiB   PSS {pss / 1024:6.1f} MiB   USS {uss / 1024:6.1f} MiB   pages once {pages / 1024:6.1f} MiB"
                  f"   {count} processes",
                  file=sys.stderr)
            if round_no == 0:
                continue
            r = results[program.name]
            r["start"].append(session.start_ms)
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
    """Presses Enter after the text is in place; the latency to the results
    request, the time the X server took the press, and the request path."""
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
    return (request.time_ns - before) / 1e6, (after - before) / 1e6, request.path


def measure_latency(args, site, program, scratch, keyboard, searches, first=0):
    """Enter to results request, over `searches` searches in one session."""
    session = Session(program, site, scratch, args.settle)
    out = {"latency": [], "inject": [], "xdotool": [], "error": None, "note": ""}
    try:
        if not session.start(args.timeout):
            out["error"] = session.error
            return out
        try:
            wid, geometry = session.process.largest_window(10)
        except driver.Failure as failure:
            out["error"] = f"no window found: {failure}"
            return out
        ours = program.name == "ours"
        boxed = program.name == "floor-box"
        # Ours types into its keyword box and adds the file-type term, the
        # boxed floor types into its own line edit, and the others into the
        # page's own search field.
        if ours:
            expect = lambda p: "filetype" in p
        elif boxed:
            expect = lambda p: "via=box" in p
        else:
            expect = lambda p: "filetype" not in p and "via=box" not in p
        if ours:
            # Count the Tabs that lead to the keyword box, at start and then
            # from the browser, where each search leaves the focus.
            tabs = []
            for phase in ("start", "after a search"):
                for n in range(1, MAX_TABS + 1):
                    driver.xdotool("key", "Tab")
                    probe = f"locate{len(tabs)}x{n}"
                    type_text(probe, select=False)
                    if one_search(site, keyboard, probe, expect, timeout=2.0):
                        tabs.append(n)
                        break
                else:
                    out["error"] = f"Tab never reached the keyword box ({phase})"
                    return out
            out["note"] = f"keyword box reached with {tabs[0]} Tab(s) at start, {tabs[1]} after a search"
        else:
            width, height = driver.window_size(wid)
            spot = (width // 2, height // 2)
        out["note"] = "; ".join(filter(None, [f"window {geometry}", out["note"]]))
        for i in range(first, first + searches):
            keywords = f"quest{i}"
            if ours:
                for _ in range(tabs[1]):
                    driver.xdotool("key", "Tab")
                type_text(keywords, select=False)
            elif boxed:
                type_text(keywords)
            else:
                driver.xdotool("mousemove", "--window", wid, str(spot[0]), str(spot[1]), "click", "1")
                type_text(keywords)
            got = one_search(site, keyboard, keywords, expect)
            if got is None:
                out["error"] = f"search {i} sent no results request"
                break
            latency, inject, _ = got
            out["latency"].append(latency)
            out["inject"].append(inject)
        # For comparison: what the same press costs through xdotool.
        for _ in range(5):
            t = now_ns()
            driver.xdotool("key", "--delay", "0", "shift")
            out["xdotool"].append((now_ns() - t) / 1e6)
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


def report(args, starts, latency, addresses, versions):
    lines = []
    add = lines.append
    med = {name: {k: median(v) for k, v in r.items() if k != "errors"} for name, r in starts.items()}
    cpu, cores, mem_gib, kernel = machine()
    add(f"Quillora benchmarks, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    add(f"Machine: {cpu}, {cores} cores, {mem_gib:.1f} GiB, Linux {kernel}; "
        f"Qt {versions['qt']}; {versions['chromium']}")
    add(f"Display: Xvfb 1280x1024x24 with openbox (scripts/with-desktop), all three programs alternating; "
        f"{args.runs} runs each after one warm-up round; medians")
    add("")
    add("| figure | Quillora | bare QWebEngineView | Chromium --app | Quillora / floor | Quillora / Chromium | goal |")
    add("|---|---|---|---|---|---|---|")

    def row(title, key, unit, goal_text, digits=1):
        o, f, c = med["ours"][key], med["floor"][key], med["chromium"][key]
        add(f"| {title} | {fmt(o, unit, digits)} | {fmt(f, unit, digits)} | {fmt(c, unit, digits)} "
            f"| {fmt(ratio(o, f), '', 2)} | {fmt(ratio(o, c), '', 2)} | {goal_text} |")

    s_floor, s_chrome = ratio(med["ours"]["start"], med["floor"]["start"]), ratio(med["ours"]["start"], med["chromium"]["start"])
    p_chrome = ratio(med["ours"]["pss"], med["chromium"]["pss"])
    row("cold start to GET start page", "start", " ms",
        f"≤ 1.10 × floor: {verdict(s_floor, 1.10)}; ≤ 0.75 × Chromium: {verdict(s_chrome, 0.75)}")
    row("PSS, whole process tree", "pss", " MiB", f"≤ 0.70 × Chromium: {verdict(p_chrome, 0.70)}")
    row("resident pages of the tree, each counted once (\"pages once\")", "pages", " MiB", "")
    row("USS (private pages only), whole process tree", "uss", " MiB", "")
    row("RSS, whole process tree (shared pages counted per process)", "rss", " MiB", "")
    row("processes in the tree", "procs", "", "", 0)
    lat = {name: median(r["latency"]) for name, r in latency.items()}
    add(f"| Enter → results request, median of {args.searches} | {fmt(lat.get('ours'), ' ms', 2)} "
        f"| {fmt(lat.get('floor'), ' ms', 2)} (page form) | {fmt(lat.get('chromium'), ' ms', 2)} (page form) "
        f"| {fmt(ratio(lat.get('ours'), lat.get('floor')), '', 2)} | {fmt(ratio(lat.get('ours'), lat.get('chromium')), '', 2)} "
        f"| ≤ 15 ms: {verdict(lat.get('ours'), 15.0)} |")
    add(f"| Enter → request, bare QWebEngineView with a line edit calling load() | | {fmt(lat.get('floor-box'), ' ms', 2)} "
        f"| | {fmt(ratio(lat.get('ours'), lat.get('floor-box')), '', 2)} | | |")
    add("")
    add("PSS shares each page among all processes mapping it, so other programs using the same libraries at the "
        "same time (other Qt programs, say) lower it; USS counts only pages no other process maps.")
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
                f"PSS min {min(r['pss']):.0f} MiB, max {max(r['pss']):.0f} MiB")
    add("")
    experiments = [name for name in starts if name.startswith("experiment:")]
    if experiments:
        add("Start-up variants (same rounds, same display):")
        add("")
        add("| variant | cold start to GET start page | / Quillora | / floor | / Chromium | PSS | pages once | pages once / Chromium |")
        add("|---|---|---|---|---|---|---|---|")
        for name in experiments:
            value = med[name]["start"]
            add(f"| {name.split(':', 1)[1]} | {fmt(value, ' ms')} | {fmt(ratio(value, med['ours']['start']), '', 2)} "
                f"| {fmt(ratio(value, med['floor']['start']), '', 2)} | {fmt(ratio(value, med['chromium']['start']), '', 2)} "
                f"| {fmt(med[name]['pss'], ' MiB')} | {fmt(med[name]['pages'], ' MiB')} "
                f"| {fmt(ratio(med[name]['pages'], med['chromium']['pages']), '', 2)} |")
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
    parser.add_argument("--qt-version", default="unknown")
    parser.add_argument("--output", type=Path, help="also write the table here")
    parser.add_argument("--experiment", action="append", default=[], metavar="NAME=[VAR=VALUE...] PROGRAM [ARG...]",
                        help="a variant whose start is measured in the same rounds; @START@ in an "
                             "argument stands for the start page's address")
    args = parser.parse_args()

    scratch = Path(tempfile.mkdtemp(prefix="quillora-bench-"))
    site = start_site(args.port)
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
            for program in progs[:3] + [boxed]:
                print(f"searches, pass {n + 1}: {program.label}", file=sys.stderr)
                got = measure_latency(args, site, program, scratch, keyboard, per_pass, n * per_pass)
                pooled = latency.setdefault(program.name, {"latency": [], "inject": [], "xdotool": [],
                                                           "error": None, "note": ""})
                for key in ("latency", "inject", "xdotool"):
                    pooled[key] += got[key]
                pooled["note"] = got["note"] or pooled["note"]
                pooled["error"] = got["error"] or pooled["error"]
        args.searches = per_pass * passes
        print("address throughput", file=sys.stderr)
        addresses = measure_addresses(args)
        table = report(args, starts, latency, addresses,
                       {"qt": args.qt_version, "chromium": chromium_version})
        print(table)
        if args.output:
            args.output.write_text(table + "\n")
    finally:
        site.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
