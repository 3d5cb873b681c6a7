#!/usr/bin/env bash
# Drives the program with real key presses through the X server, as a user
# would: Alt+Space opens the system menu and its "&Close" ends the program;
# Alt+F4 ends it. Each must exit with code 0.
set -uo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
failures=0
. "$(dirname "$0")/../program.sh"

# Mapped windows of the program other than the main one: its popups.
popup_count() {
  local count=0 id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" != "$title" ] && count=$((count + 1))
  done
  echo "$count"
}

start() {
  start_program "$program"
  wait_for_window || return 1
  # Keys go to the focused window; wait until that is ours.
  for _ in $(seq 1 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && return 0
    xdotool windowactivate "$window" 2>/dev/null
    sleep 0.1
  done
  return 1
}

if ! start; then
  echo "FAIL: the window did not appear or take the focus"; cat "$home/out.log"; exit 1
fi
before="$(popup_count "$pid")"
xdotool key --clearmodifiers alt+space
opened=""
for _ in $(seq 1 100); do
  if [ "$(popup_count "$pid")" -gt "$before" ]; then opened=yes; break; fi
  sleep 0.1
done
if [ -z "$opened" ]; then
  echo "FAIL [Alt+Space]: no system menu appeared"
  failures=$((failures + 1))
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
else
  echo "ok [Alt+Space]: the system menu opened"
  xdotool key --clearmodifiers c
  expect_exit_0 "system menu, Close"
fi

if ! start; then
  echo "FAIL: the window did not appear or take the focus"; cat "$home/out.log"; exit 1
fi
xdotool key --clearmodifiers alt+F4
expect_exit_0 "Alt+F4"

[ "$failures" -eq 0 ]
