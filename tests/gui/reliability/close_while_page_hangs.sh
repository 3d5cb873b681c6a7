#!/usr/bin/env bash
# Closing the window while its page waits on a server that never answers
# ends the program with exit code 0 within 5 seconds.
set -uo pipefail
program="$1"; port="$2"; here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
failures=0
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$home"' EXIT
. "$here/../program.sh"

python3 "$here/hanging_server.py" "$port" "$home/accepted" 120 &
server_pid=$!
start_program "$program"

for _ in $(seq 1 300); do
  [ -s "$home/accepted" ] && break
  sleep 0.1
done
if [ ! -s "$home/accepted" ]; then
  echo "FAIL: the program never connected to the hanging server"; cat "$home/out.log"; exit 1
fi
if ! wait_for_window; then
  echo "FAIL: no window titled '$title' appeared"; cat "$home/out.log"; exit 1
fi
sleep 1
start=$(date +%s%N)
wmctrl -i -c "$window"
wait_for_exit 5
if [ -z "$status" ]; then
  echo "FAIL: still running 5 s after the close request"
  exit 1
fi
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit code $status"; cat "$home/out.log"; exit 1
fi
echo "ok: exit code 0, ${elapsed_ms} ms after the close request"
