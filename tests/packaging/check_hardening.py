#!/usr/bin/env python3
"""Runs hardening-check on a program and fails unless it finds each
protection asked for: a position-independent executable, the stack
protector, read-only relocations and immediate binding, and with --fortify
glibc's checked functions in an optimised build. Control-flow protection is never asked: Debian 12's
compiler does not add it by default, even to /usr/bin/ls."""

import argparse
import subprocess
import sys

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("program")
parser.add_argument("--build-type", default="",
                    help="the build's configuration: an optimised one must show fortified functions")
parser.add_argument("--any-functions", action="store_true",
                    help="the program may call only functions glibc cannot check")
options = parser.parse_args()

command = ["hardening-check", "--nocfprotection"]
optimised = options.build_type in ("Release", "RelWithDebInfo", "MinSizeRel")
if options.any_functions or not optimised:
    # A program may call only functions glibc cannot check (memcpy, read);
    # hardening-check then says "no", although the flag was given.
    command.append("--nofortify")
result = subprocess.run(command + [options.program], capture_output=True, text=True)
print(result.stdout + result.stderr, end="")
sys.exit(0 if result.returncode == 0 else 1)
