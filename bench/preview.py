#!/usr/bin/env python3
"""Time from the click on an office document to its preview on the screen,
for each of the test documents, over a few runs of the program.

measure.py calls measure() with its own site; run alone, this serves the
start and results pages itself:

    scripts/with-desktop python3 bench/preview.py --program build/bench/bench/quillora-bench --port PORT

Each run starts the program afresh and opens the documents in turn.
LibreOffice starts anew for every document; the first of a run also makes
its profile.
"On the screen" is polled from the X server (a dark viewer beside a white
page), so the figures carry up to about a tenth of a second of polling.
"""

import argparse
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import preview_driver as preview  # noqa: E402
import program_driver as driver  # noqa: E402
from loopback_site import LoopbackSite  # noqa: E402

DOCUMENTS = [(name, phrase) for name, phrase in preview.DOCUMENTS if phrase]


def _search_again(window):
    driver.activate(window)
    driver.xdotool("key", "--clearmodifiers", "ctrl+l")
    driver.xdotool("type", "--delay", "10", "again")
    driver.xdotool("key", "Return")


def measure(program, site, scratch, runs=3):
    """{document name: [seconds from click to preview on screen, one per run]}.
    `site` serves the program's start and results pages; their pages are
    the list of documents while this runs, and it serves them."""
    scratch = Path(scratch)
    saved = dict(site.pages)
    site.pages.update(preview.pages())
    times = {name: [] for name, _ in DOCUMENTS}
    try:
        for run in range(runs):
            tmpdir = tempfile.mkdtemp(prefix="tmp.", dir=scratch)
            with driver.Program([str(program)], env={"TMPDIR": tmpdir}) as running:
                window = running.wait_for_window()
                driver.wait_maximised(window)
                driver.activate(window)
                driver.wait_until("the list of documents", lambda: preview.links_on_screen(window))
                for name, _ in DOCUMENTS:
                    start = time.monotonic()
                    preview.click_document(window, name)
                    preview.wait_for_preview_on_screen(window, screenshot=scratch / "preview-missing.png")
                    times[name].append(time.monotonic() - start)
                    print(f"preview, run {run + 1}: {name} {times[name][-1]:.2f} s", file=sys.stderr)
                    _search_again(window)
                    driver.wait_until("the list of documents again", lambda: preview.links_on_screen(window))
                driver.close_window(window)
                running.wait_for_exit(60)
    finally:
        site.pages.clear()
        site.pages.update(saved)
    return times


def table(times):
    lines = ["| Click to preview on screen | median | fastest | slowest | runs |",
             "|---|---|---|---|---|"]
    for i, (name, values) in enumerate(times.items()):
        if not values:
            continue
        label = f"{name} (first of its run: a new LibreOffice profile)" if i == 0 else name
        lines.append(f"| {label} | {statistics.median(values):.2f} s | {min(values):.2f} s | "
                     f"{max(values):.2f} s | {len(values)} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True, help="the port the program's search host is on")
    parser.add_argument("--runs", type=int, default=3)
    args = driver.parse_options(parser)
    scratch = tempfile.mkdtemp(prefix="quillora-bench-preview.")
    with LoopbackSite(args.port, wait_for_port=300) as site:
        print(table(measure(args.program, site, scratch, args.runs)))


if __name__ == "__main__":
    main()
