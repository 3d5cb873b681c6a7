#!/usr/bin/env bash
# Starts the program with and without arguments on the current display and
# checks that each run shows the same maximised window there and exits 0 when
# the window manager asks it to close.
set -uo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
failures=0
. "$(dirname "$0")/../program.sh"

run_once() {
  local label="$1"; shift
  start_program "$program" "$@"
  if ! wait_for_window; then
    echo "FAIL [$label]: no window titled '$title' appeared on $DISPLAY"
    cat "$home/out.log"
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    failures=$((failures + 1))
    return
  fi
  local maximised=""
  for _ in $(seq 1 100); do
    if xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; then
      maximised=yes
      break
    fi
    sleep 0.1
  done
  if [ -z "$maximised" ]; then
    echo "FAIL [$label]: window is not maximised: $(xprop -id "$window" _NET_WM_STATE)"
    failures=$((failures + 1))
  fi
  wmctrl -i -c "$window"
  expect_exit_0 "$label"
}

run_once "no arguments"
# Qt's own options would move the window off this display or restyle it;
# the program must not read them.
run_once "with arguments" -platform offscreen -style windows -geometry 10x10+0+0 --foo bar

[ "$failures" -eq 0 ]
