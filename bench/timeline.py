#!/usr/bin/env python3
"""Where the main thread spends a cold start, up to the start-page request.

Starts each program once to warm the file cache, then once under
`perf record`, and prints for its main thread, in 25 ms steps from exec to
the site receiving GET /search/quillora.html, how busy the thread was and
which libraries and functions took the time. Runs on the display named by
DISPLAY (bench/profile-start starts one).
"""

import argparse
import collections
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import measure  # noqa: E402
from measure import driver  # noqa: E402

STEP_MS = 25
FREQUENCY = 4000


def record(contender, site, scratch, data):
    workdir = Path(tempfile.mkdtemp(dir=scratch))
    env = dict(contender.env)
    for var in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[var] = str(workdir / var.lower())
    mark = site.mark()
    perf = driver.Program(["perf", "record", "-q", "-k", "mono", "-F", str(FREQUENCY), "-o", str(data),
                           "--", *contender.command], home=os.environ.get("HOME", workdir / "home"), env=env,
                          output=os.devnull, own_session=True)
    hit = site.wait_for(mark, lambda p: p.split("?", 1)[0] == measure.START_PATH, 60)
    time.sleep(0.5)
    # perf's own child is the program; ending perf's group ends both, and
    # perf writes its data on SIGINT.
    os.killpg(perf.pid, signal.SIGINT)
    perf.wait_for_exit(20)
    return None if hit is None else hit[1].time_ns / 1e9


def timeline(data, request_s):
    out = subprocess.run(["perf", "script", "-G", "-i", str(data), "-F", "pid,tid,time,ip,sym,dso"],
                         capture_output=True, text=True).stdout
    samples = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 4 or "/" not in parts[0]:
            continue
        pid, tid = (int(x) for x in parts[0].split("/"))
        stamp = float(parts[1].rstrip(":"))
        dso = parts[-1].strip("()").rsplit("/", 1)[-1]
        sym = " ".join(parts[3:-1]) or "?"
        samples.append((pid, tid, stamp, dso, sym))
    if not samples:
        return ["  no samples (is perf allowed here?)"]
    main_tid = samples[0][0]
    first = samples[0][2]
    dsos = collections.defaultdict(collections.Counter)
    syms = collections.defaultdict(collections.Counter)
    for pid, tid, stamp, dso, sym in samples:
        if tid != main_tid or stamp > request_s:
            continue
        step = int((stamp - first) * 1000 // STEP_MS)
        dsos[step][dso] += 1
        syms[step][sym[:48]] += 1
    lines = []
    per_sample_ms = 1000 / FREQUENCY
    for step in range(int((request_s - first) * 1000 // STEP_MS) + 1):
        busy = sum(dsos[step].values()) * per_sample_ms
        top = ", ".join(f"{d} {c * per_sample_ms:.0f}" for d, c in dsos[step].most_common(3))
        sym = "; ".join(s for s, _ in syms[step].most_common(2) if s != "[unknown]")
        lines.append(f"  {step * STEP_MS:4d}-{(step + 1) * STEP_MS:4d} ms  busy {busy:4.1f} ms  {top}"
                     + (f"  [{sym}]" if sym else ""))
    lines.append(f"  GET {measure.START_PATH} at {(request_s - first) * 1000:.0f} ms after the first sample")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--floor", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    if not shutil.which("perf"):
        sys.exit("timeline: perf is not installed")

    scratch = Path(tempfile.mkdtemp(prefix="quillora-timeline-"))
    site = measure.start_site(args.port)
    try:
        start = site.url(measure.START_PATH)
        programs = [
            measure.Contender("ours", "Quillora", [str(args.program)]),
            measure.Contender("floor", "bare QWebEngineView", [str(args.floor), start]),
        ]
        for program in programs:
            warm = measure.Session(program, site, scratch, 0.2)
            warm.start(60)
            warm.stop()
            data = scratch / f"{program.name}.data"
            request_s = record(program, site, scratch, data)
            print(f"{program.label}: main thread, {STEP_MS} ms steps (ms of CPU in the top libraries)")
            if request_s is None:
                print("  the start page was never requested")
                continue
            print("\n".join(timeline(data, request_s)))
            print()
    finally:
        site.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
