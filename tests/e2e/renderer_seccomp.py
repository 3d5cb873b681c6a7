#!/usr/bin/env python3
"""Run as an ordinary user (not root), the program keeps the browser engine's
sandbox: its renderer runs under a seccomp filter ("Seccomp: 2"). As root,
the check runs the program as the unprivileged user nobody."""

import argparse
import os
import shutil
import tempfile
import unittest
from pathlib import Path

import program_driver as driver

OPTIONS = None


def seccomp_mode(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("Seccomp:"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return None


def command_line(pid, width):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")[:width]
    except OSError:
        return "?"


class RendererSeccomp(driver.ProgramTestCase):
    def test_a_renderer_runs_under_seccomp(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        os.chmod(work, 0o755)
        # A copy the other user can surely reach, whatever the build folder's rights.
        copy = os.path.join(work, "quillora")
        shutil.copy(OPTIONS.program, copy)
        home = os.path.join(work, "home")
        os.mkdir(home)
        os.chmod(home, 0o777)
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
        program = self.start([*as_user, copy], home=home, env={"XDG_RUNTIME_DIR": home})

        def sandboxed():
            program.check_running()
            return next((pid for pid in program.processes() if seccomp_mode(pid) == "2"), None)

        try:
            pid = driver.wait_until("a process of the program under seccomp", sandboxed, timeout=30)
        except driver.Failure:
            for pid in program.processes():
                driver.log(f"{pid} Seccomp: {seccomp_mode(pid)} {command_line(pid, 80)}")
            raise
        driver.log(f"process {pid} of the program runs under seccomp: {command_line(pid, 60)}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    OPTIONS = driver.parse_options(parser)
    unittest.main(verbosity=2)
