#!/usr/bin/env python3
"""Accepts connections on 127.0.0.1:PORT and never answers them.

Writes one line to READY_FILE per accepted connection, so a test knows the
program is waiting on it. Stops by itself after LIFETIME seconds.
"""
import socket
import sys
import time

port, ready_file, lifetime = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(16)
server.settimeout(0.2)
held = []
deadline = time.monotonic() + lifetime
while time.monotonic() < deadline:
    try:
        connection, _ = server.accept()
    except socket.timeout:
        continue
    held.append(connection)
    with open(ready_file, "a") as ready:
        ready.write("accepted\n")
