#!/usr/bin/env bash
# Closing the window while its page waits on a server that never answers
# ends the program with exit code 0 within 5 seconds.
set -uo pipefail
program="$1"; port="$2"; here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
server_pid=""; pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

python3 "$here/hanging_server.py" "$port" "$work/accepted" 120 &
server_pid=$!
HOME="$work" "$program" >"$work/log" 2>&1 &
pid=$!

for _ in $(seq 1 300); do
  [ -s "$work/accepted" ] && break
  sleep 0.1
done
if [ ! -s "$work/accepted" ]; then
  echo "FAIL: the program never connected to the hanging server"; cat "$work/log"; exit 1
fi
window="$(xdotool search --sync --name '^Quillora - Corvinte Software$' | head -n1)"
sleep 1
start=$(date +%s%N)
wmctrl -i -c "$window"
for _ in $(seq 1 50); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?; pid=""
    elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ "$status" -ne 0 ]; then
      echo "FAIL: exit code $status"; cat "$work/log"; exit 1
    fi
    echo "ok: exit code 0, ${elapsed_ms} ms after the close request"
    exit 0
  fi
  sleep 0.1
done
echo "FAIL: still running 5 s after the close request"
exit 1
