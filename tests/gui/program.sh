# Sourced by the tests that start the real program on the test desktop.
# They set `home` (a scratch folder, also the program's HOME) and `failures`.

title="Quillora - Corvinte Software"

# start_program PROGRAM [ARGS...]: starts it in the background, output in
# $home/out.log; sets pid.
start_program() {
  HOME="$home" "$@" >"$home/out.log" 2>&1 &
  pid=$!
}

# wait_for_window: sets window to the program's visible main window. Fails
# when none appears within 30 s or the program ends first.
wait_for_window() {
  window=""
  for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1)"
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_for_exit SECONDS: sets status to the program's exit code, or, if it
# is still running after SECONDS, kills it and leaves status empty.
wait_for_exit() {
  status=""
  for _ in $(seq 1 $(( $1 * 10 ))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# expect_exit_0 LABEL: the program ends with exit code 0 within 15 s.
expect_exit_0() {
  wait_for_exit 15
  if [ -z "$status" ]; then
    echo "FAIL [$1]: still running 15 s later"
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ]; then
    echo "FAIL [$1]: exit code $status"
    cat "$home/out.log"
    failures=$((failures + 1))
  else
    echo "ok [$1]: exit code 0"
  fi
}
