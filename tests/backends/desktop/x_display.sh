# shellcheck shell=bash disable=SC2317 # functions called through the sourcing script's loops
# The virtual X display of the real window's tests and of the Windows
# program's under Wine, sourced by window_harness.sh and wine_test.sh: one
# server starting or stopping at a time, and a watch on the frames put into
# it, which tells a show that the machine held up.
#
# The sourcing script has work (its folder) and fail MESSAGE; deadlines are
# absolute times of now_ms, made by the sourcing script's own scale.

now_ms() { echo $(($(date +%s%N) / 1000000)); }

xvfb_pid=""
display_lock=""  # the lock's descriptor while this script holds it
take_display_lock() {
  exec {display_lock}>"${TMPDIR:-/tmp}/newyear-show-xvfb-start.lock"
  flock "$display_lock"
}
release_display_lock() {
  if [ -n "$display_lock" ]; then exec {display_lock}>&-; fi
  display_lock=""
}

# start_xvfb UNTIL_MS WxH [Xvfb options...]: a server with a screen of WxH
# on a free display number, DISPLAY set to it. One server starts at a time:
# two that look for a free number at the same moment can each take the
# other's socket, and the display that one of them reports then refuses its
# clients. It does not reset when its last client leaves (-noreset), as a
# desktop's server with its session never does: a program's probe of the
# display is often its first client, and its real connection follows at once.
start_xvfb() {
  local until="$1" size="$2"
  shift 2
  : >"$work/display"
  take_display_lock
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$work/display" \
    2>"$work/xvfb.log" {display_lock}>&- &
  xvfb_pid=$!
  while [ ! -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    (($(now_ms) < until)) || fail "Xvfb gave no display number"
    sleep 0.05
  done
  release_display_lock
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# stop_xvfb [SIGNAL]: ends the server (SIGTERM unless given) and waits until
# it has gone, under the lock its start takes: a server on its way out still
# holds its abstract socket, and one started meanwhile on the number it gave
# up would have only the file socket, so that clients would reach the old one
# and be refused.
stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  stop_watching
  [ -n "$display_lock" ] || take_display_lock  # a start that failed holds it already
  kill -s "${1:-TERM}" "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  release_display_lock
  xvfb_pid=""
}

# watch_presents UNTIL_MS: (re)starts the watch on the frames programs put
# into the display (NEWYEAR_WATCH_PRESENTS, watch-presents), for the show
# about to start; without that program, nothing.
watch_pid=""
watch_presents() {
  [ -n "${NEWYEAR_WATCH_PRESENTS:-}" ] || return 0
  stop_watching
  "$NEWYEAR_WATCH_PRESENTS" >"$work/presents" 2>"$work/presents.err" &
  watch_pid=$!
  until grep -qx watching "$work/presents"; do
    kill -0 "$watch_pid" 2>/dev/null || fail "watch-presents did not start: $(cat "$work/presents.err")"
    (($(now_ms) < $1)) || fail "watch-presents did not start"
    sleep 0.02
  done
}
stop_watching() {
  if [ -n "$watch_pid" ]; then
    kill "$watch_pid" 2>/dev/null || true
    wait "$watch_pid" 2>/dev/null || true
  fi
  watch_pid=""
}

# held_up_ms [FILE]: how far, in whole milliseconds, watch-presents last saw
# the show's frames behind the ticks (in FILE, else the watch of this
# script); nothing when it saw no hold-up.
held_up_ms() {
  local file="${1:-}"
  if [ -z "$file" ]; then
    [ -n "$watch_pid" ] || return 0
    file="$work/presents"
  fi
  sed -n 's/^held up \([0-9]*\) ms$/\1/p' "$file" 2>/dev/null | tail -n 1
}

# held_up [FILE]: when watch-presents saw the show held up, prints a note
# saying so and is true: its frames then need no longer be newyear-render's.
held_up() {
  local behind
  behind="$(held_up_ms "${1:-}")"
  [ -n "$behind" ] || return 1
  echo "the show was held up: its frames fell $behind ms behind the ticks, so they are a slow machine's"
}

# match_shot SHOT FRAMES OUT [PRESENTS]: NEWYEAR_MATCH_FRAME's answer for the
# screenshot SHOT among the raw FRAMES, in OUT. 0: a rendered frame, its
# number in frame. 3: no rendered frame, but a picture of the show's palette
# in its letterbox from a show held up (held_up, of PRESENTS when given),
# frame empty and the note in held_note. 1: anything else.
match_shot() {
  local status=0
  frame="" held_note=""
  "${NEWYEAR_MATCH_FRAME:?}" "$1" "$2" >"$3" || status=$?
  if [ "$status" -eq 0 ]; then
    frame="$(sed -n 's/^frame //p' "$3")"
    return 0
  fi
  if [ "$status" -eq 3 ] && held_note="$(held_up "${4:-}")"; then return 3; fi
  return 1
}
