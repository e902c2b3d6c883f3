#!/bin/bash
# The installed window, as scripts/ci.d/package.sh tries it inside the fresh
# Debian root under xvfb-run (the screen in /tmp/fb): starts the command of
# the desktop entry DESKTOP_FILE, copies the screen twice a second apart,
# then presses a key and notes the exit status; all in /tmp/t.
# Usage: window_in_root.sh DESKTOP_FILE
set -euo pipefail
cd /tmp/t
# The entry's own Exec, not that of one of its actions.
exec_line="$(awk '/^\[/ { entry = ($0 == "[Desktop Entry]") } entry && sub(/^Exec=/, "") { print; exit }' "$1")"
read -r -a command <<<"${exec_line//%[fFuUick]/}"
"${command[@]}" >show.out 2>show.err &
pid=$!
wid="$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)" || true
[ -n "$wid" ] || { echo "no window of '${command[*]}' within 10 s"; exit 1; }
xdotool getwindowgeometry --shell "$wid" >geometry
for shot in first second; do
  sleep 1
  # A few copies: one taken while the server draws may be torn.
  for copy in 1 2 3; do cp /tmp/fb/Xvfb_screen0 "$shot-$copy.xwd"; sleep 0.02; done
done
xdotool windowfocus --sync "$wid" key space
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
if kill -0 "$pid" 2>/dev/null; then echo "still running 2 s after a key"; kill -KILL "$pid"; fi
status=0
wait "$pid" || status=$?
echo "$status" >status
