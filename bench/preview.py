#!/usr/bin/env python3
"""Previews of office documents timed as a user meets them, from the click on
a result to the preview's first frame on the screen, beside their goals.

measure.py calls measure() and table() with its own site (bench/run
--previews runs only these); run alone, this serves the pages itself:

    scripts/with-desktop python3 bench/preview.py --program build/bench/bench/quillora-bench --port PORT

Each round starts the program afresh, picks Word, searches, and waits five
seconds on the results page (the time a user reads them, in which the
converter gets ready); then it opens the documents in turn, one after the
other (warm), then each again (the converted PDF cached). Another start
clicks the first document as soon as its results are on the screen. In the
same round: each document converted by a cold `soffice --headless
--convert-to pdf` with a new profile, as LibreOffice alone would; a PDF
result opened in Quillora and in Chromium; and the program's memory (the
whole process tree, every page counted once) before the converter started,
while it is warm, and after it has ended, which the bench hastens by a
short idle time (bench/run builds it with QUILLORA_PREVIEW_IDLE_MS=8000), once the program runs no more
processes than before (the viewer it loaded ahead goes with the converter).
"On the screen" is polled from the X server: the viewer's page drawn, its white
sheet with its dark text (not the viewer's surround alone), in Quillora and in
Chromium alike, so the figures carry a few hundredths of a second of polling.
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import preview_driver as preview  # noqa: E402
import program_driver as driver  # noqa: E402
from loopback_site import LoopbackSite  # noqa: E402

DOCUMENTS = [name for name, phrase in preview.DOCUMENTS if phrase]
READING = 5.0  # seconds on the results page before the first click
IDLE_MS = 8000  # the converter's idle time that bench/run builds with (the program's own: 2 minutes)
START_PATH = "/search/quillora.html"
RESULTS_PATH = "/search/quilloraresult.html"
# Where "Microsoft Word (.doc)" sits in the client area (as in the e2e tests).
WORD_IN_CLIENT = (10 + 436 + 80, 10 + 63)
PLAIN_START = ("text/html; charset=utf-8",
               b"<!doctype html><title>Quillora search</title><body style=\"background:#fff\"><p>Quillora search</p>")


def _full_page_link(href):
    return ("text/html; charset=utf-8",
            (f'<!doctype html><title>Link</title><body style="margin:0"><a href="{href}" style="position:fixed;'
             'left:0;top:0;width:100%;height:100%;display:block;background:#cde">the document</a>').encode())


def _search(window, keywords="tides"):
    driver.activate(window)
    driver.xdotool("key", "--clearmodifiers", "ctrl+l")
    driver.xdotool("type", "--delay", "10", keywords)
    driver.xdotool("key", "Return")


def _choose_word(window):
    """Picks Word: the box is found first (the start page is plain, so the
    click into the page that finding it takes does nothing)."""
    x, y, _, _ = driver.window_area(window)
    allowance, _ = driver.click_into_keyword_box(window)
    driver.click_at(x + WORD_IN_CLIENT[0], y + WORD_IN_CLIENT[1] + allowance)


def _click_to_preview(window, name, scratch):
    start = time.monotonic()
    preview.click_document(window, name)
    preview.wait_for_preview_on_screen(window, screenshot=scratch / "preview-missing.png")
    return time.monotonic() - start


def _back_to_the_list(window):
    _search(window, "again")
    driver.wait_until("the list of documents again", lambda: preview.links_on_screen(window))


def _start(program, tmpdir):
    running = driver.Program([str(program)], env={"TMPDIR": str(tmpdir)})
    window = running.wait_for_window()
    driver.wait_maximised(window)
    driver.activate(window)
    return running, window


def _helper_ready(running):
    """The helper has LibreOffice loaded: its threads are started and it
    uses no processor time, waiting for a document."""
    def cpu(pid):
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    for pid in preview.converter_helpers(running):
        try:
            threads = len(list(Path(f"/proc/{pid}/task").iterdir()))
            before = cpu(pid)
            time.sleep(0.3)
            if threads > 1 and cpu(pid) == before:
                return True
        except OSError:
            continue
    return False


def _settle_to(running, processes, timeout=10.0):
    """Waits, for at most `timeout` s, until the program runs no more
    processes than `processes`."""
    deadline = time.monotonic() + timeout
    while len(running.processes()) > processes and time.monotonic() < deadline:
        time.sleep(0.1)


def _cold_soffice(name, scratch):
    """Seconds of `soffice --headless --convert-to pdf` with a new profile."""
    work = Path(tempfile.mkdtemp(dir=scratch))
    try:
        start = time.monotonic()
        subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", str(work), str(preview.FIXTURES / name)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
        seconds = time.monotonic() - start
        made = work / (Path(name).stem + ".pdf")
        return seconds, made.read_bytes()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _viewer_in(window):
    """Chromium's own PDF viewer shows a page: its dark surround somewhere
    across the window, and the page's white sheet with its dark text drawn
    on it (not the viewer's surround alone, which comes first)."""
    x, y, width, height = driver.window_area(window)
    across = preview._row(x, y + height * 3 // 4, width)
    # Below its toolbar, whose dark grey would pass for text.
    return any(preview._lightness(p) < 100 for p in across) and preview.sheet_drawn(x, y + 64, width, height - 64)


def _chromium_pdf(chromium, url, scratch):
    """Seconds from the click on a full-page link to the PDF's first page on
    the screen in Chromium."""
    profile = Path(tempfile.mkdtemp(dir=scratch))
    command = [part.replace("@PROFILE@", str(profile)) for part in chromium]
    command = [part if not part.startswith("--app=") else f"--app={url}" for part in command]
    with driver.Program(command, own_session=True) as running:
        window, _ = running.largest_window()
        driver.wait_maximised(window)
        driver.activate(window)
        driver.wait_until("the link in Chromium", lambda: preview.links_on_screen(window))
        x, y, width, height = driver.window_area(window)
        # The pointer rests on the link before the click, as a reader's does.
        driver.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        time.sleep(1.0)
        start = time.monotonic()
        driver.xdotool("click", "1")
        try:
            driver.wait_until("the PDF in Chromium", lambda: _viewer_in(window), driver.WAIT * 2, interval=0.05)
        except driver.Failure:
            driver.screenshot(scratch.parent / "quillora-bench-chromium-pdf-missing.png")
            raise
        seconds = time.monotonic() - start
        driver.close_window(window)
        running.stop()
    return seconds


def measure(program, site, scratch, runs=3, memory=None, chromium=None):
    """Figures of `runs` rounds. `memory(pid)`: KiB of the process tree with
    every page counted once. `chromium`: its command line (@PROFILE@ for its
    profile folder, --app= for the page), for the PDF comparison."""
    scratch = Path(scratch)
    saved = dict(site.pages)
    site.pages.update(preview.pages())
    site.pages[START_PATH] = PLAIN_START
    out = {"first": [], "first_at_once": [], "warm": {n: [] for n in DOCUMENTS},
           "again": {n: [] for n in DOCUMENTS}, "cold": {n: [] for n in DOCUMENTS},
           "helpers_at_start": [], "before": [], "warm_memory": [], "after": [], "ended_after": [],
           "alone_before": [], "alone_warm": [], "alone_after": [], "pdf": [], "pdf_later": [], "chromium_pdf": []}
    list_page = site.pages[RESULTS_PATH]
    sample_pdf = None
    try:
        for run in range(runs):
            # Each document in turn is the first of a round.
            order = DOCUMENTS[run % len(DOCUMENTS):] + DOCUMENTS[:run % len(DOCUMENTS)]
            site.pages[RESULTS_PATH] = list_page
            tmpdir = Path(tempfile.mkdtemp(prefix="tmp.", dir=scratch))
            running, window = _start(program, tmpdir)
            with running:
                _choose_word(window)
                out["helpers_at_start"].append(len(preview.converter_helpers(running)))
                processes_before = len(running.processes())
                if memory:
                    out["before"].append(memory(running.pid) / 1024)
                _search(window)
                driver.wait_until("the results", lambda: preview.links_on_screen(window))
                time.sleep(READING)
                out["first"].append(_click_to_preview(window, order[0], scratch))
                print(f"preview, round {run + 1}: first {order[0]} {out['first'][-1]:.2f} s", file=sys.stderr)
                for name in order[1:]:
                    _back_to_the_list(window)
                    out["warm"][name].append(_click_to_preview(window, name, scratch))
                    print(f"preview, round {run + 1}: warm {name} {out['warm'][name][-1]:.2f} s", file=sys.stderr)
                for name in order:
                    _back_to_the_list(window)
                    out["again"][name].append(_click_to_preview(window, name, scratch))
                    print(f"preview, round {run + 1}: again {name} {out['again'][name][-1]:.2f} s", file=sys.stderr)
                _back_to_the_list(window)
                if memory:
                    out["warm_memory"].append(memory(running.pid) / 1024)
                ended = time.monotonic()
                driver.wait_until("the converter to end", lambda: not preview.converter_helpers(running),
                                  timeout=IDLE_MS / 1000 + 60)
                out["ended_after"].append(time.monotonic() - ended)
                # The PDF viewer it kept loaded goes with it: its processes
                # take a moment to end.
                _settle_to(running, processes_before)
                if memory:
                    out["after"].append(memory(running.pid) / 1024)
                driver.close_window(window)
                running.wait_for_exit(60)

            # The converter alone: started by a results page, ended by its
            # idle time, with no preview shown in between.
            tmpdir = Path(tempfile.mkdtemp(prefix="tmp.", dir=scratch))
            running, window = _start(program, tmpdir)
            with running:
                _choose_word(window)
                processes_before = len(running.processes())
                if memory:
                    out["alone_before"].append(memory(running.pid) / 1024)
                _search(window)
                driver.wait_until("the results", lambda: preview.links_on_screen(window))
                driver.wait_until("the converter ready", lambda: preview.converter_helpers(running))
                # Ready: LibreOffice has loaded what it loads at its start.
                driver.wait_until("LibreOffice started", lambda: _helper_ready(running), timeout=120)
                if memory:
                    out["alone_warm"].append(memory(running.pid) / 1024)
                driver.wait_until("the converter to end", lambda: not preview.converter_helpers(running),
                                  timeout=IDLE_MS / 1000 + 60)
                _settle_to(running, processes_before)
                if memory:
                    out["alone_after"].append(memory(running.pid) / 1024)
                driver.close_window(window)
                running.wait_for_exit(60)

            # Clicked as soon as the results are on the screen.
            tmpdir = Path(tempfile.mkdtemp(prefix="tmp.", dir=scratch))
            running, window = _start(program, tmpdir)
            with running:
                _choose_word(window)
                _search(window)
                driver.wait_until("the results", lambda: preview.links_on_screen(window), interval=0.02)
                out["first_at_once"].append(_click_to_preview(window, order[0], scratch))
                driver.close_window(window)
                running.wait_for_exit(60)

            for name in DOCUMENTS:
                seconds, made = _cold_soffice(name, scratch)
                out["cold"][name].append(seconds)
                if name == "report.docx":
                    sample_pdf = made

            # A PDF result: the same link in Quillora and in Chromium.
            site.pages["/docs/report.pdf"] = ("application/pdf", sample_pdf)
            site.pages[RESULTS_PATH] = _full_page_link("/docs/report.pdf")
            tmpdir = Path(tempfile.mkdtemp(prefix="tmp.", dir=scratch))
            running, window = _start(program, tmpdir)
            with running:
                _choose_word(window)
                _search(window)
                driver.wait_until("the link", lambda: preview.links_on_screen(window))
                x, top, width, height = preview.page_area(window)
                driver.xdotool("mousemove", "--sync", str(x + width // 2), str(top + height // 2))
                time.sleep(1.0)
                start = time.monotonic()
                driver.xdotool("click", "1")
                preview.wait_for_preview_on_screen(window, screenshot=scratch / "pdf-missing.png")
                out["pdf"].append(time.monotonic() - start)
                # Later ones: Back to the results (where the viewer is then
                # loaded ahead), and the same link again.
                for _ in range(3):
                    driver.xdotool("key", "--clearmodifiers", "alt+Left")
                    driver.wait_until("the link again", lambda: preview.links_on_screen(window))
                    time.sleep(1.0)
                    start = time.monotonic()
                    driver.xdotool("click", "1")
                    preview.wait_for_preview_on_screen(window, screenshot=scratch / "pdf-later-missing.png")
                    out["pdf_later"].append(time.monotonic() - start)
                driver.close_window(window)
                running.wait_for_exit(60)
            if chromium:
                out["chromium_pdf"].append(_chromium_pdf(chromium, site.url(RESULTS_PATH), scratch))
            print(f"preview, round {run + 1}: PDF {out['pdf'][-1]:.2f} s, later {_median(out['pdf_later'][-3:]):.2f} s"
                  + (f", Chromium {out['chromium_pdf'][-1]:.2f} s" if chromium else ""), file=sys.stderr)
    finally:
        site.pages.clear()
        site.pages.update(saved)
    return out


def _median(values):
    return statistics.median(values) if values else None


def _s(value):
    return "n/a" if value is None else f"{value:.2f} s"


def _mib(value):
    return "n/a" if value is None else f"{value:.1f} MiB"


def _verdict(ok):
    return "not measured" if ok is None else ("meets" if ok else "misses")


def table(out):
    lines = ["| Previews (medians) | measured | goal | |", "|---|---|---|---|"]

    def row(label, value, goal, ok):
        lines.append(f"| {label} | {value} | {goal} | {_verdict(ok)} |")

    first = _median(out["first"])
    row(f"first office document of a run, clicked {READING:.0f} s after its results appeared: click to preview",
        _s(first), "≤ 0.60 s", None if first is None else first <= 0.6)
    at_once = _median(out["first_at_once"])
    lines.append(f"| first office document clicked as soon as its results are on the screen | {_s(at_once)} | "
                 "(reported) | |")
    warm_all = []
    for name in DOCUMENTS:
        warm, again, cold = _median(out["warm"][name]), _median(out["again"][name]), _median(out["cold"][name])
        warm_all += out["warm"][name]
        bound = None if cold is None else min(0.3, 0.25 * cold)
        row(f"{name}, a later one (warm): click to preview", _s(warm),
            "≤ 0.30 s and ≤ 0.25 × cold soffice" + ("" if cold is None else f" ({bound:.2f} s)"),
            None if warm is None or bound is None else warm <= bound)
        row(f"{name}, the same document again (cached)", _s(again), "≤ 0.15 s",
            None if again is None else again <= 0.15)
        lines.append(f"| {name}, cold `soffice --headless --convert-to pdf`, new profile | {_s(cold)} | | |")
    helpers = max(out["helpers_at_start"]) if out["helpers_at_start"] else None
    row("converter processes at the program's start", "n/a" if helpers is None else str(helpers), "0",
        None if helpers is None else helpers == 0)
    before, warm_memory, after = (_median(out[k]) for k in ("before", "warm_memory", "after"))
    lines.append(f"| memory before the converter started (process tree, pages once) | {_mib(before)} | | |")
    lines.append(f"| memory with the converter warm | {_mib(warm_memory)} | | |")
    row(f"memory after it ended ({IDLE_MS / 1000:.0f} s idle here; 2 minutes in use)", _mib(after),
        "≤ 1.05 × before" + ("" if before is None else f" ({before * 1.05:.1f} MiB)"),
        None if after is None or before is None else after <= before * 1.05)
    alone = [_median(out[k]) for k in ("alone_before", "alone_warm", "alone_after")]
    lines.append(f"| the converter alone (no preview shown): memory before, warm, after it ended | "
                 f"{' / '.join(_mib(v) for v in alone)} | after ≤ 1.05 × before | "
                 f"{_verdict(None if None in alone else alone[2] <= alone[0] * 1.05)} |")
    ended = _median(out["ended_after"])
    lines.append(f"| converter ended, after the last work, within | {_s(ended)} | idle time {IDLE_MS / 1000:.0f} s | |")
    pdf, later, chromium = _median(out["pdf"]), _median(out["pdf_later"]), _median(out["chromium_pdf"])
    row("a PDF result, the first of a run: click to its first page drawn", _s(pdf), "≤ 0.40 s",
        None if pdf is None else pdf <= 0.4)
    ratio = None if later is None or not chromium else later / chromium
    row("a PDF result, a later one: click to its first page drawn, Quillora / Chromium",
        f"{_s(later)} / {_s(chromium)}" + ("" if ratio is None else f" = {ratio:.2f} ×"), "≤ 0.20 s and ≤ 0.50 ×",
        None if ratio is None else later <= 0.2 and ratio <= 0.5)
    lines.append(f"\n{len(out['first'])} rounds; warm figures pool {len(warm_all)} clicks.")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True, help="the port the program's search host is on")
    parser.add_argument("--runs", type=int, default=3)
    args = driver.parse_options(parser)
    scratch = Path(tempfile.mkdtemp(prefix="quillora-bench-preview."))
    with LoopbackSite(args.port, wait_for_port=300) as site:
        print(table(measure(args.program, site, scratch, args.runs)))


if __name__ == "__main__":
    main()
