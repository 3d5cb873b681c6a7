#!/usr/bin/env bash
# Run as an ordinary user (not root), the program keeps the browser engine's
# sandbox: its renderer runs under a seccomp filter ("Seccomp: 2").
# As root, the check runs the program as the unprivileged user nobody.
set -uo pipefail
program="$1"
work="$(mktemp -d)"
chmod 755 "$work"
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# A copy the other user can surely reach, whatever the build folder's rights.
cp "$program" "$work/quillora"
mkdir "$work/home" && chmod 777 "$work/home"

if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  as_user=()
fi
"${as_user[@]}" env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" DISPLAY="$DISPLAY" \
  "$work/quillora" >"$work/home/log" 2>&1 &
pid=$!

descendants() {
  local children
  children="$(pgrep -P "$1")"
  for child in $children; do
    echo "$child"
    descendants "$child"
  done
}

for _ in $(seq 1 300); do
  for p in $(descendants "$pid"); do
    if grep -q $'^Seccomp:\t2' "/proc/$p/status" 2>/dev/null; then
      echo "ok: process $p of the program runs under seccomp: $(tr '\0' ' ' <"/proc/$p/cmdline" | cut -c1-60)"
      exit 0
    fi
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program ended early"
    cat "$work/home/log"
    exit 1
  fi
  sleep 0.1
done
echo "FAIL: no process of the program runs under seccomp after 30 s"
for p in $(descendants "$pid"); do
  echo "$p $(grep Seccomp: "/proc/$p/status") $(tr '\0' ' ' <"/proc/$p/cmdline" | cut -c1-80)"
done
cat "$work/home/log"
exit 1
