#!/usr/bin/env python3
"""Drives the real program as a user would, on the current X display.

A local site on 127.0.0.1 stands in for the maker's web site and logs every
request line; a stand-in xdg-open first on PATH records what the program
hands to the desktop. The program is started twice, the second time with
arguments it must ignore, and each run must:

  show the start page; take a click into the keyword box, which clears the
  placeholder; take typed and pasted keywords; search on Enter, so that the
  site receives the form-encoded results address and the page shows the text
  as typed; hand the home and donation addresses to the desktop, byte for
  byte, on Alt+M and Alt+B; close on Alt+F4 with exit code 0.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

TITLE = "Quillora - Corvinte Software"
TYPED = "c# & C++ 100% "
PASTED = "\u00e9\u6587\u6863 r\u00e9sum\u00e9"
KEYWORDS = TYPED + PASTED
# Where the keyword box sits in the window's client area: the 10-pixel margin
# plus its place in the band. A point well inside it, and clear of the
# buttons below it, so that a click placed too low hits nothing.
BOX_IN_CLIENT = (10 + 13 + 130, 10 + 33 + 10)
# A skin may draw a caption bar inside the window, above the client area; the
# click is tried this far lower until it lands in the box.
CAPTION_ALLOWANCE = range(0, 73, 12)
PROBE = "qz7"
WAIT = 60
# Another build tree may be running this test on the same port; take turns.
PORT_WAIT = 300


class Failure(Exception):
    pass


def log(message):
    print(message, flush=True)


def wait_until(what, condition, timeout=WAIT, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def run(*command, timeout=WAIT, check=True):
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(command)} did not finish within {timeout} s") from None
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return done.stdout


def xdotool(*arguments):
    return run("xdotool", *arguments)


def form_encode(text):
    """application/x-www-form-urlencoded, as browsers serialise a form."""
    plain = b"*-._0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    out = []
    for byte in text.encode("utf-8"):
        if byte == 0x20:
            out.append("+")
        elif byte in plain:
            out.append(chr(byte))
        else:
            out.append("%%%02X" % byte)
    return "".join(out)


def set_clipboard(text):
    # xclip stays behind to serve the selection; it must not hold our pipes.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode("utf-8"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT, check=True)
    wait_until("the clipboard to take the text", lambda: clipboard() == text)


def clipboard():
    done = subprocess.run(["xclip", "-selection", "clipboard", "-o"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=WAIT)
    return done.stdout.decode("utf-8", errors="replace") if done.returncode == 0 else None


def copy_all(timeout=WAIT):
    """Selects all where the keyboard focus is and copies it: the text, if
    anything was there to copy."""
    sentinel = "e2e sentinel"
    set_clipboard(sentinel)
    xdotool("key", "ctrl+a", "ctrl+c")

    def copied():
        text = clipboard()
        return text if text not in (None, sentinel) else None

    return wait_until("a copy", copied, timeout=timeout)


def read_records(path):
    """The stand-in's records: argument count, then the arguments, NUL-ended."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        fields = f.read().split(b"\0")
    if fields and fields[-1] == b"":
        fields.pop()
    records = []
    while fields:
        count = int(fields.pop(0))
        records.append(fields[:count])
        del fields[:count]
    return records


class Site:
    def __init__(self, server, root, port, log_path):
        self.log_path = log_path
        open(log_path, "wb").close()
        self.process = subprocess.Popen([sys.executable, server, str(port), root, log_path, str(PORT_WAIT)],
                                        stdout=subprocess.PIPE, text=True)
        ready = self.process.stdout.readline().strip()
        if ready != "ready":
            self.process.wait(timeout=WAIT)
            raise Failure(f"the site did not start on 127.0.0.1:{port} (was the port taken for {PORT_WAIT} s?)")

    def lines(self):
        with open(self.log_path, "rb") as f:
            return [line.decode("latin-1") for line in f.read().split(b"\n") if line]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT)


class Checker:
    def __init__(self, label):
        self.label = label
        self.failures = []

    def expect(self, what, actual, expected):
        if actual == expected:
            log(f"ok   [{self.label}] {what}")
        else:
            self.failures.append(what)
            log(f"FAIL [{self.label}] {what}\n       expected: {expected!r}\n       actual:   {actual!r}")
        return actual == expected

    def fail(self, what):
        self.failures.append(what)
        log(f"FAIL [{self.label}] {what}")


def window_area(window):
    """Where the window's own area is on the screen, inside any frame the
    window manager drew. (xdotool getwindowgeometry counts that frame twice.)"""
    values = {}
    for line in run("xwininfo", "-id", window).decode().splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return tuple(int(values[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def click_at(x, y):
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "1")


def click_into_keyword_box(window, check):
    """Clicks into the box and proves it: a probe typed there is all the box
    holds, which also shows that the click cleared the placeholder.

    The focus starts in the page, which a click in the window's lower half
    cannot miss; a probe click that misses the box leaves it there, so copying
    then yields the page's text, and every try has an answer."""
    x, y, width, height = window_area(window)
    click_at(x + width // 2, y + height * 3 // 4)
    for allowance in CAPTION_ALLOWANCE:
        click_at(x + BOX_IN_CLIENT[0], y + BOX_IN_CLIENT[1] + allowance)
        xdotool("type", "--delay", "30", PROBE)
        try:
            copied = copy_all(timeout=20)
        except Failure:
            raise Failure("after a click into the window, select-all and copy gave nothing, so the focus is "
                          "neither in the page nor in the box: the clicks do not seem to reach the program "
                          "(something on the desktop may take the mouse button)") from None
        if PROBE in copied:
            log(f"     [{check.label}] the box was found {allowance} px below its place in a window without a caption bar")
            check.expect("a click into the box cleared the placeholder", copied, PROBE)
            return
    raise Failure(f"no click landed in the keyword box, at any of {len(CAPTION_ALLOWANCE)} heights tried")


def one_run(label, args, options, site, records_path, home, screenshot):
    check = Checker(label)
    port = options.port
    start_line = "GET /search/quillora.html HTTP/1.1"
    results_line = ("GET /search/quilloraresult.html?cx=" + options.engine_id + "&cof=FORID%3A11&q="
                    + form_encode(KEYWORDS + " filetype:pdf") + " HTTP/1.1")
    home_address = f"http://127.0.0.1:{port}/"
    account = options.email.replace("@", "%40").replace(".", "%2e")
    donation_address = (f"https://127.0.0.1:{port}/cgi-bin/webscr?cmd=_xclick&business={account}"
                        "&item_name=Make%20A%20Donation&item_number=Quillora&no_shipping=0&no_note=1"
                        "&tax=0&currency_code=USD&lc=US&bn=PP%2dDonationsBF&charset=UTF%2d8")

    seen_before = len(site.lines())
    opened_before = len(read_records(records_path))
    env = dict(os.environ)
    env["HOME"] = home
    env["PATH"] = options.stand_in + os.pathsep + env.get("PATH", "")
    env["QUILLORA_E2E_OPENED"] = records_path
    output = open(os.path.join(home, f"output-{label.replace(' ', '-')}.log"), "wb")
    program = subprocess.Popen([options.program, *args], env=env, stdout=output, stderr=subprocess.STDOUT)
    try:
        def requests():
            return site.lines()[seen_before:]

        def alive():
            if program.poll() is not None:
                raise Failure(f"the program ended early with exit code {program.returncode}")
            return True

        wait_until("the start page request", lambda: alive() and start_line in requests())
        window = xdotool("search", "--sync", "--name", f"^{TITLE}$").split()[0].decode()
        wait_until("the window to be maximised",
                   lambda: b"_NET_WM_STATE_MAXIMIZED_VERT" in run("xprop", "-id", window, "_NET_WM_STATE"))

        click_into_keyword_box(window, check)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "30", TYPED)
        set_clipboard(PASTED)
        xdotool("key", "ctrl+v")
        check.expect("the box holds the typed and pasted keywords", copy_all(), KEYWORDS)
        xdotool("key", "End", "Return")

        wait_until("the results page to report what it shows",
                   lambda: alive() and any(line.startswith("GET /shown?") for line in requests()))
        got = requests()
        check.expect("the site received the start page, then exactly the results address",
                     [line for line in got if not line.startswith("GET /shown?")], [start_line, results_line])
        shown = next(line for line in got if line.startswith("GET /shown?"))
        query = shown.split(" ")[1].split("?", 1)[1]
        fields = dict(pair.split("=", 1) for pair in query.split("&"))
        check.expect("the results page shows the keywords and the term as typed",
                     urllib.parse.unquote(fields.get("q", ""), errors="strict"), KEYWORDS + " filetype:pdf")

        run("import", "-window", "root", screenshot)
        log(f"     [{label}] screenshot: {screenshot}")
        # Select-all and copy now work on the page, not on the keyword box.
        page_text = copy_all()
        check.expect("the keyboard focus moved into the page", page_text.splitlines()[0].strip(), "Results for")

        xdotool("key", "alt+m")
        wait_until("the home page to be handed over", lambda: len(read_records(records_path)) >= opened_before + 1)
        xdotool("key", "alt+b")
        wait_until("the donation page to be handed over", lambda: len(read_records(records_path)) >= opened_before + 2)
        check.expect("the desktop was handed each address once, as one argument, byte for byte",
                     read_records(records_path)[opened_before:],
                     [[home_address.encode()], [donation_address.encode()]])
        check.expect("the links left the embedded browser alone",
                     [line for line in requests() if not line.startswith("GET /shown?")], [start_line, results_line])

        xdotool("key", "alt+F4")
        try:
            wait_until("the program to end after Alt+F4", lambda: program.poll() is not None, timeout=30)
        except Failure as failure:
            check.fail(f"{failure}; closing it through the window manager instead")
            run("wmctrl", "-i", "-c", window)
            wait_until("the program to end after the window manager's close", lambda: program.poll() is not None)
        check.expect("exit code", program.returncode, 0)
    except Failure as failure:
        check.fail(str(failure))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        output.close()
    if check.failures:
        with open(output.name, "rb") as f:
            log(f"     [{label}] program output:\n" + f.read().decode(errors="replace"))
    return check.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--program", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--engine-id", required=True)
    parser.add_argument("--email", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--stand-in", default=os.path.join(here, "stand-in"))
    options = parser.parse_args()
    if "DISPLAY" not in os.environ:
        sys.exit("search_and_links: needs an X display; run it under scripts/with-desktop")

    work = tempfile.mkdtemp(prefix="quillora-e2e.")
    os.makedirs(options.screenshots, exist_ok=True)
    home = os.path.join(work, "home")
    os.makedirs(home)
    records = os.path.join(work, "opened.bin")
    failures = []
    site = None
    try:
        site = Site(os.path.join(here, "site_server.py"), options.site, options.port, os.path.join(work, "requests.log"))
        # Qt's own options among them: the program must read none of them.
        runs = [("no arguments", []), ("with arguments", ["-platform", "offscreen", "--foo", "x"])]
        for number, (label, args) in enumerate(runs, start=1):
            screenshot = os.path.join(options.screenshots, f"results-run{number}.png")
            failures += [f"[{label}] {f}" for f in one_run(label, args, options, site, records, home, screenshot)]
    except Failure as failure:
        failures.append(str(failure))
    finally:
        if site:
            site.stop()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        log(f"{len(failures)} check(s) failed:\n  " + "\n  ".join(failures))
        return 1
    log("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
