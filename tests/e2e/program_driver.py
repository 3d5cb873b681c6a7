"""Starting the built program, finding its window, driving it and waiting for
its exit, for the end-to-end tests and the benchmarks.

Every end-to-end test is a `unittest` module run on a desktop of its own
(CTest starts it through scripts/with-desktop, so DISPLAY is set):

    import unittest
    import program_driver as driver

    class Closing(unittest.TestCase):
        def test_alt_f4_ends_it_with_0(self):
            with driver.Program([OPTIONS.program]) as program:
                window = program.wait_for_window()
                driver.activate(window)
                driver.xdotool("key", "--clearmodifiers", "alt+F4")
                self.assertEqual(program.wait_for_exit(15), 0, program.output())

    if __name__ == "__main__":
        parser = argparse.ArgumentParser()
        parser.add_argument("--program", required=True)
        OPTIONS = driver.parse_options(parser)
        unittest.main(verbosity=2)

`Program` gives the run a scratch HOME of its own (unless told one) and
collects its output; leaving the `with` block ends whatever is still running.
Waiting is always on a condition with a generous limit (`wait_until`): the
machine may be busy with other builds. A `Failure` is an AssertionError, so a
wait that runs out fails the test rather than erroring it. The loopback web
site to run the program against is `loopback_site.LoopbackSite`.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

TITLE = "Quillora - Corvinte Software"
# Seconds to wait for anything that should happen at once on an idle machine.
WAIT = 60


class Failure(AssertionError):
    pass


def parse_options(parser):
    """Parses this test's own options and leaves the rest to unittest.main()."""
    if "DISPLAY" not in os.environ:
        sys.exit(f"{parser.prog}: needs an X display; run it through ctest or scripts/with-desktop")
    options, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    return options


def add_loopback_options(parser):
    """The options CTest gives a test of the loopback build (LOOPBACK in
    tests/e2e/CMakeLists.txt)."""
    parser.add_argument("--program", required=True, help="the program built against the loopback site")
    parser.add_argument("--port", type=int, required=True, help="the loopback site's port")
    parser.add_argument("--engine-id", required=True, help="the search engine id it was built with")
    parser.add_argument("--email", required=True, help="the donation address it was built with")
    parser.add_argument("--site", required=True, help="the folder the loopback site serves")


class ProgramTestCase(unittest.TestCase):
    """A test case whose programs end with the test, their output shown."""

    def start(self, command, **options):
        """A Program (same arguments), stopped and cleaned up after the test;
        whatever it wrote is printed then, for ctest --output-on-failure."""
        program = Program(command, **options)
        self.addCleanup(self._finish, program)
        return program

    def expect(self, what, actual, expected):
        """A check named `what` after which the test goes on, pass or fail."""
        with self.subTest(what):
            self.assertEqual(actual, expected)
        return actual == expected

    @staticmethod
    def _finish(program):
        program.stop()
        text = program.output().strip()
        if text:
            log(f"--- output of {' '.join(program.command)}:\n{text}\n---")
        program.close()


def start_site(port, wait_for_port, work=None, **options):
    """Starts the loopback site on `port`, waiting up to `wait_for_port` s for
    another tree's run to free it; on failure removes `work` and says why."""
    from loopback_site import LoopbackSite
    try:
        return LoopbackSite(port, wait_for_port=wait_for_port, **options)
    except OSError as error:
        if work:
            shutil.rmtree(work, ignore_errors=True)
        raise Failure(f"the site did not start on 127.0.0.1:{port} "
                      f"(was the port taken for {wait_for_port} s?): {error}") from None


def log(message):
    print(message, flush=True)


def wait_until(what, condition, timeout=WAIT, interval=0.1):
    """condition()'s first true result; a Failure naming `what` after
    `timeout` seconds. condition() may raise Failure to stop waiting early."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def run(*command, timeout=WAIT, check=True):
    """The command's standard output, as bytes."""
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(command)} did not finish within {timeout} s") from None
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return done.stdout


def xdotool(*arguments, check=True):
    return run("xdotool", *arguments, check=check).decode(errors="replace")


# --------------------------------------------------------------------------
# processes


def _process_table():
    """pid -> (ppid, pgid) of every live process we can see. Zombies are left
    out: a helper that detached is reparented to a PID 1 that may never reap
    it."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] in ("Z", "X"):
            continue
        table[int(entry)] = (int(fields[1]), int(fields[2]))
    return table


def process_tree(root):
    """The root, its descendants, and anything left in its process group (a
    helper that detached from its parent still belongs to the program)."""
    table = _process_table()
    children = {}
    for pid, (ppid, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    tree, todo = set(), [root]
    while todo:
        pid = todo.pop()
        if pid in tree or pid not in table:
            continue
        tree.add(pid)
        todo.extend(children.get(pid, []))
    tree.update(pid for pid, (_, pgid) in table.items() if pgid == root)
    return sorted(tree)


def _group_alive(pgid):
    return any(group == pgid for _, group in _process_table().values())


class Program:
    """One run of a program, started at once.

    command: the program and its arguments. home: its HOME (a scratch folder
    of its own, removed afterwards, when not given). env: variables set on
    top of this process's environment; a value of None removes the variable.
    path_first: a folder put first on PATH (stand-ins for desktop tools).
    output: where its standard output and error go (a file in the scratch
    folder when not given). own_session: start it in a session and process
    group of its own, so that stop() ends every helper process it left.
    """

    def __init__(self, command, home=None, env=None, path_first=None, output=None, own_session=False):
        self.command = [str(part) for part in command]
        self._scratch = tempfile.mkdtemp(prefix="quillora-run.")
        self.home = str(home) if home is not None else os.path.join(self._scratch, "home")
        os.makedirs(self.home, exist_ok=True)
        self.output_path = str(output) if output is not None else os.path.join(self._scratch, "output.log")
        self.own_session = own_session
        variables = dict(os.environ)
        variables["HOME"] = self.home
        if path_first:
            variables["PATH"] = str(path_first) + os.pathsep + variables.get("PATH", "")
        for name, value in (env or {}).items():
            if value is None:
                variables.pop(name, None)
            else:
                variables[name] = str(value)
        self._output = open(self.output_path, "ab")
        self.started_ns = time.monotonic_ns()
        self.process = subprocess.Popen(self.command, env=variables, stdin=subprocess.DEVNULL,
                                        stdout=self._output, stderr=subprocess.STDOUT,
                                        start_new_session=own_session)
        self.returncode = None

    @property
    def pid(self):
        return self.process.pid

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Stops it and removes its scratch folder (and HOME, if it was ours)."""
        self.stop()
        shutil.rmtree(self._scratch, ignore_errors=True)

    def running(self):
        return self.process.poll() is None

    def check_running(self):
        """True while it runs; a Failure once it has ended (for wait_until)."""
        if self.process.poll() is not None:
            raise Failure(f"{os.path.basename(self.command[0])} ended early with exit code "
                          f"{self.process.returncode}\n{self.output()}")
        return True

    def output(self):
        """What it has written so far, standard output and error together."""
        if not self._output.closed:
            self._output.flush()
        with open(self.output_path, "rb") as f:
            return f.read().decode(errors="replace")

    def processes(self):
        """Its process and every process it started that still runs."""
        return process_tree(self.pid) if self.running() else []

    def windows(self, name=None):
        """Its visible windows (X ids), optionally only those named exactly `name`."""
        arguments = ["search", "--onlyvisible", "--pid", str(self.pid)]
        if name is not None:
            arguments += ["--name", f"^{name}$"]
        return xdotool(*arguments, check=False).split()

    def wait_for_window(self, name=TITLE, timeout=WAIT):
        """Its visible window named `name` (the main window by default).
        Fails when none appears in time or the program ends first."""
        found = wait_until(f"a window named {name!r}",
                           lambda: self.check_running() and self.windows(name), timeout)
        return found[0]

    def largest_window(self, timeout=WAIT):
        """(id, "WIDTHxHEIGHT") of its largest visible window over 100x100
        pixels, for programs whose window name is not known."""
        def largest():
            best = None
            for window in self.windows():
                size = window_size(window)
                if size and size[0] * size[1] > 100 * 100 and (best is None or size[0] * size[1] > best[1][0] * best[1][1]):
                    best = (window, size)
            return best
        window, (width, height) = wait_until("a window", lambda: self.check_running() and largest(), timeout)
        return window, f"{width}x{height}"

    def wait_for_exit(self, timeout):
        """Its exit code once it ends; None when it still runs after `timeout`
        seconds, and then it is killed."""
        try:
            self.returncode = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.stop()
            return None
        return self.returncode

    def stop(self, grace=5.0):
        """Ends it (and, in its own session, every process of its group):
        SIGTERM, then SIGKILL after `grace` seconds."""
        if self.own_session:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(self.pid, sig)
                except ProcessLookupError:
                    pass
                deadline = time.monotonic() + grace
                while time.monotonic() < deadline:
                    self.process.poll()
                    if not _group_alive(self.pid):
                        break
                    time.sleep(0.05)
                else:
                    continue
                break
        elif self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(grace)
            except subprocess.TimeoutExpired:
                self.process.kill()
        try:
            self.process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
        if not self._output.closed:
            self._output.close()


# --------------------------------------------------------------------------
# windows


def window_size(window):
    """(width, height) of a window, or None if it has gone."""
    shape = xdotool("getwindowgeometry", "--shell", window, check=False)
    values = dict(line.split("=", 1) for line in shape.split() if "=" in line)
    try:
        return int(values["WIDTH"]), int(values["HEIGHT"])
    except (KeyError, ValueError):
        return None


def window_area(window):
    """(x, y, width, height) of the window's own area on the screen, inside
    any frame the window manager drew (xdotool getwindowgeometry counts that
    frame twice)."""
    values = {}
    for line in run("xwininfo", "-id", window).decode().splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return tuple(int(values[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def window_property(window, name):
    """xprop's line for the property, e.g. '_NET_WM_STATE(ATOM) = ...'."""
    return run("xprop", "-id", window, name, check=False).decode(errors="replace").strip()


def is_maximised(window):
    return "_NET_WM_STATE_MAXIMIZED_VERT" in window_property(window, "_NET_WM_STATE")


def wait_maximised(window, timeout=WAIT):
    wait_until("the window to be maximised", lambda: is_maximised(window), timeout)


def activate(window, timeout=WAIT):
    """Gives the window the keyboard focus and waits until the window manager
    says it has it: keys go to the focused window."""
    def active():
        if xdotool("getactivewindow", check=False).strip() == window:
            return True
        xdotool("windowactivate", window, check=False)
        return False
    wait_until("the window to take the focus", active, timeout)


def close_window(window):
    """Asks for the window to close, as the window manager's close does."""
    run("wmctrl", "-i", "-c", window)


def click_at(x, y):
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "1")


def screenshot(path):
    run("import", "-window", "root", str(path))


# --------------------------------------------------------------------------
# the main window's controls

# Where the keyword box sits in the window's client area: the 10-pixel margin
# plus its place in the band. A point well inside it, and clear of the
# buttons below it, so that a click placed too low hits nothing.
BOX_IN_CLIENT = (10 + 13 + 130, 10 + 33 + 10)
# A skin may draw a caption bar inside the window, above the client area; the
# click is tried this far lower until it lands in the box.
CAPTION_ALLOWANCE = range(0, 73, 12)
PROBE = "qz7"


def click_into_keyword_box(window):
    """Clicks into the box and proves it with a probe typed there. Returns
    (how far below its place in a window without a caption bar the box was
    found, what the box held after the probe): just the probe, if the click
    cleared the placeholder.

    A click in the window's lower half, which cannot miss, first puts the
    focus in the page; a probe click that misses the box leaves it there, so copying
    then yields the page's text, and every try has an answer."""
    x, y, width, height = window_area(window)
    click_at(x + width // 2, y + height * 3 // 4)
    for allowance in CAPTION_ALLOWANCE:
        click_at(x + BOX_IN_CLIENT[0], y + BOX_IN_CLIENT[1] + allowance)
        xdotool("type", "--delay", "30", PROBE)
        try:
            copied = copy_all(timeout=20)
        except Failure:
            raise Failure(
                "after a click into the window, select-all and copy gave nothing, so the focus is "
                "neither in the page nor in the box: the clicks do not seem to reach the program "
                "(something on the desktop may take the mouse button)") from None
        if PROBE in copied:
            log(f"the box was found {allowance} px below its place in a window without a caption bar")
            return allowance, copied
    raise Failure(f"no click landed in the keyword box, at any of {len(CAPTION_ALLOWANCE)} heights tried")


# --------------------------------------------------------------------------
# the clipboard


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
