#!/bin/bash
# The installed window, as scripts/ci.d/package.sh tries it inside the fresh
# Debian root under xvfb-run (the screen in /tmp/fb): starts the command of
# the desktop entry DESKTOP_FILE, copies the screen twice a second apart,
# then presses a key and notes the exit status; all in /tmp/t, where
# watch-presents is too.
# Usage: window_in_root.sh DESKTOP_FILE
set -euo pipefail
cd /tmp/t
# The entry's own Exec, not that of one of its actions.
exec_line="$(awk '/^\[/ { entry = ($0 == "[Desktop Entry]") } entry && sub(/^Exec=/, "") { print; exit }' "$1")"
read -r -a command <<<"${exec_line//%[fFuUick]/}"
# Deadlines of an idle machine, scaled as the window tests scale theirs: by
# NEWYEAR_TEST_TIMEOUT_SCALE, else by 1 plus twice the last minute's load per core.
percent="$(awk -v given="${NEWYEAR_TEST_TIMEOUT_SCALE:-}" -v cores="$(getconf _NPROCESSORS_ONLN)" '
  { if (given != "") s = given * 100; else s = 100 + 200 * $1 / cores
    printf "%d", s < 100 ? 100 : s }' /proc/loadavg)"
# The frames the show puts on the display, watched from its first (the window
# tests' watch-presents, in presents).
./watch-presents >presents 2>presents.err &
watch_pid=$!
watch_limit_ms=$((10000 * percent / 100))
start_ms=$(($(date +%s%N) / 1000000))
until grep -qx watching presents; do
  kill -0 "$watch_pid" 2>/dev/null && (($(date +%s%N) / 1000000 - start_ms < watch_limit_ms)) ||
    { echo "watch-presents did not start: $(cat presents.err)"; exit 1; }
  sleep 0.02
done
"${command[@]}" >show.out 2>show.err &
pid=$!
window_limit_ms=$((20000 * percent / 100))
start_ms=$(($(date +%s%N) / 1000000))
wid=""
while [ -z "$wid" ] && (($(date +%s%N) / 1000000 - start_ms < window_limit_ms)) && kill -0 "$pid" 2>/dev/null; do
  wid="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)" || true
  [ -n "$wid" ] || sleep 0.05
done
[ -n "$wid" ] || { echo "no window of '${command[*]}' within $((window_limit_ms / 1000)) s"; exit 1; }
xdotool getwindowgeometry --shell "$wid" >geometry
for shot in first second; do
  sleep 1
  # A few copies: one taken while the server draws may be torn.
  for copy in 1 2 3; do cp /tmp/fb/Xvfb_screen0 "$shot-$copy.xwd"; sleep 0.02; done
done
xdotool windowfocus --sync "$wid" key space
exit_limit_ms=$((2000 * percent / 100))
start_ms=$(($(date +%s%N) / 1000000))
while kill -0 "$pid" 2>/dev/null && (($(date +%s%N) / 1000000 - start_ms < exit_limit_ms)); do sleep 0.02; done
if kill -0 "$pid" 2>/dev/null; then echo "still running $exit_limit_ms ms after a key"; kill -KILL "$pid"; fi
status=0
wait "$pid" || status=$?
echo "$status" >status
kill "$watch_pid" 2>/dev/null || true
