#!/usr/bin/env bash
# Starts the program with and without arguments on the current display and
# checks that each run shows the same maximised window there and exits 0 when
# the window manager asks it to close.
set -uo pipefail
program="$1"
title="Quillora - Corvinte Software"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
failures=0

run_once() {
  local label="$1"; shift
  HOME="$home" "$program" "$@" >"$home/out.log" 2>&1 &
  local pid=$!
  local window=""
  for _ in $(seq 1 300); do
    window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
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
  local status=""
  for _ in $(seq 1 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      break
    fi
    sleep 0.1
  done
  if [ -z "$status" ]; then
    echo "FAIL [$label]: still running 15 s after being asked to close"
    kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ]; then
    echo "FAIL [$label]: exit code $status"
    cat "$home/out.log"
    failures=$((failures + 1))
  else
    echo "ok [$label]: window shown maximised, exit code 0"
  fi
}

run_once "no arguments"
# Qt's own options would move the window off this display or restyle it;
# the program must not read them.
run_once "with arguments" -platform offscreen -style windows -geometry 10x10+0+0 --foo bar

[ "$failures" -eq 0 ]
