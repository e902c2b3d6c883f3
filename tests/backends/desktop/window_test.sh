#!/usr/bin/env bash
# End-to-end tests of the real newyear-show in a virtual X display.
# Usage: window_test.sh CASE, with the programs named by NEWYEAR_SHOW,
# NEWYEAR_FRAMES (newyear-render's raw frames 1..600), NEWYEAR_FRAMES_2027
# (the same with --year 2027), NEWYEAR_MATCH_FRAME, NEWYEAR_CLOSE_WINDOW and
# NEWYEAR_FAIL_FRAME_BLOCK.
#
# Each case starts its own Xvfb (which picks a free display number itself,
# so cases can run side by side) and cleans up after itself; every wait has
# a limit.
set -euo pipefail

case_name="${1:?usage: window_test.sh CASE}"
: "${NEWYEAR_SHOW:?}" "${NEWYEAR_FRAMES:?}" "${NEWYEAR_MATCH_FRAME:?}" "${NEWYEAR_CLOSE_WINDOW:?}"
: "${NEWYEAR_FAIL_FRAME_BLOCK:?}"

readonly source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"
readonly title="С новым годом"
readonly tick_hz="1193182/65536"
# A key ends the show after the current frame, at most about one tick after
# the press; the limit leaves room for a busy test machine.
readonly exit_limit_ms=1000

work="$(mktemp -d)"
show_pid=""
xvfb_pid=""
helper_pids=()

cleanup() {
  if [ -n "$show_pid" ]; then kill -KILL "$show_pid" 2>/dev/null || true; fi
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  for f in "$work"/show.err "$work"/show.out; do
    if [ -s "$f" ]; then echo "--- $(basename "$f"):" >&2; cat "$f" >&2; fi
  done
  exit 1
}

for tool in Xvfb xdotool import xwininfo xev; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs xvfb, xdotool, imagemagick, x11-utils)"
done

# The user's SDL choices would change what is tested.
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER WAYLAND_DISPLAY

now_ms() { echo $(($(date +%s%N) / 1000000)); }

start_display() {
  Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -n 1 "$work/display")"
      return
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.05
  done
  fail "Xvfb gave no display number within 10 s"
}

# start_show [command prefix...]: runs newyear-show in the background, with
# the arguments in show_args.
show_args=()
start_show() {
  "$@" "$NEWYEAR_SHOW" "${show_args[@]}" >"$work/show.out" 2>"$work/show.err" &
  show_pid=$!
}

# Sets wid to the show's visible window.
find_window() {
  wid="$(timeout 10 xdotool search --sync --onlyvisible --pid "$show_pid" 2>/dev/null | head -n 1)" || true
  [ -n "$wid" ] || fail "no window of newyear-show appeared within 10 s"
}

running() { kill -0 "$show_pid" 2>/dev/null; }

# wait_show LIMIT_MS: waits for the show to end; sets show_status and waited_ms.
wait_show() {
  local limit="$1" start
  start="$(now_ms)"
  while running; do
    if (($(now_ms) - start > limit)); then fail "still running $limit ms later"; fi
    sleep 0.005
  done
  waited_ms=$(($(now_ms) - start))
  show_status=0
  wait "$show_pid" || show_status=$?
  show_pid=""
}

expect_status() {
  [ "$show_status" -eq "$1" ] || fail "exit status $show_status, expected $1"
}

expect_quiet() {
  if [ -s "$work/show.out" ] || [ -s "$work/show.err" ]; then fail "the show wrote output"; fi
}

# press KEY: a real key press (XTEST) in the focused show window.
press() {
  xdotool windowfocus --sync "$wid" key "$1"
}

# grab NAME [FRAMES]: screenshot of the window, matched to a rendered frame
# (of NEWYEAR_FRAMES unless FRAMES is given); sets frame, grab_start_ms and
# grab_end_ms.
grab() {
  grab_start_ms="$(now_ms)"
  import -window "$wid" -depth 8 "ppm:$work/$1.ppm" || fail "import could not grab the window"
  grab_end_ms="$(now_ms)"
  "$NEWYEAR_MATCH_FRAME" "$work/$1.ppm" "${2:-$NEWYEAR_FRAMES}" >"$work/$1.match" ||
    fail "grab $1 is not a rendered frame: $(cat "$work/$1.match")"
  frame="$(sed -n 's/^frame //p' "$work/$1.match")"
  echo "grab $1: $(head -n 1 "$work/$1.match"), frame $frame"
}

window_size() { xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }

# expect_advance F1 START1 END1 F2 START2 END2: the frame number moved on as
# 18.2065 frames a second over the time between the two grabs (each grab
# happened somewhere between its start and end), within a frame either way.
expect_advance() {
  local f1="$1" s1="$2" e1="$3" f2="$4" s2="$5" e2="$6"
  awk -v f1="$f1" -v s1="$s1" -v e1="$e1" -v f2="$f2" -v s2="$s2" -v e2="$e2" -v rate="$tick_hz" '
    BEGIN {
      split(rate, r, "/"); hz = r[1] / r[2]
      low = (s2 - e1) / 1000 * hz - 1; high = (e2 - s1) / 1000 * hz + 1
      printf "frames %d -> %d: advanced %d, expected %.1f .. %.1f\n", f1, f2, f2 - f1, low, high
      exit !((f2 - f1) >= low && (f2 - f1) <= high)
    }' || fail "the show did not keep time"
}

case "$case_name" in
  content)
    # What the window shows, its shape, title and pace, hidden or not.
    start_display
    start_show
    find_window
    [ "$(xdotool getwindowname "$wid")" = "$title" ] || fail "title is '$(xdotool getwindowname "$wid")'"
    # Also for tools that read only WM_NAME.
    [ "$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)" = "$wid" ] ||
      fail "xdotool search --name does not find the window by its title"
    [ "$(window_size)" = "960x720" ] || fail "window opened at $(window_size), not 960x720"
    sleep 1
    grab first
    read -r f1 s1 e1 <<<"$frame $grab_start_ms $grab_end_ms"
    sleep 2
    grab second
    expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
    # Hidden for two seconds: the show's clock goes on.
    xdotool windowunmap --sync "$wid"
    sleep 2
    running || fail "the show ended while its window was hidden"
    xdotool windowmap --sync "$wid"
    sleep 0.3
    grab shown-again
    expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
    # Other window shapes: letterboxed in black, the frame still exact. (At
    # the screen's corner, so that the whole window can be grabbed.)
    xdotool windowmove --sync "$wid" 0 0
    for size in "1200 600" "500 700" "1600 1200"; do
      read -r w h <<<"$size"
      xdotool windowsize --sync "$wid" "$w" "$h"
      sleep 0.3
      [ "$(window_size)" = "${w}x$h" ] || fail "window is $(window_size) after resizing to ${w}x$h"
      grab "size-${w}x$h"
    done
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    expect_quiet
    ;;

  content-opengl | content-software)
    # The renderer path, as when SDL's renderer is chosen (here OpenGL on the
    # CPU, or SDL's software renderer).
    start_display
    export SDL_RENDER_DRIVER="${case_name#content-}"
    if [ "$SDL_RENDER_DRIVER" = opengl ]; then
      # In a sanitizer build, unwinding each of Mesa's many allocations the
      # slow way (which leak checking through SDL needs) makes frames late;
      # the renderer path's leaks are checked with the software renderer.
      export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}fast_unwind_on_malloc=1:detect_leaks=0"
    fi
    start_show
    find_window
    sleep 1
    grab first
    xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1200 600
    sleep 0.3
    grab wide
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    ;;

  keys)
    # Any ordinary key ends the show promptly with status 0, also with a modifier held.
    start_display
    for key in space Escape Return a F1 ctrl+c shift+x; do
      start_show
      find_window
      sleep 0.3
      press "$key"
      wait_show "$exit_limit_ms"
      expect_status 0
      expect_quiet
      echo "$key: ended with 0, $waited_ms ms after the press"
    done
    ;;

  modifiers)
    # Lone modifier and lock keys leave the show running; a key then ends it.
    start_display
    start_show
    find_window
    sleep 0.3
    for key in Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L Super_R Caps_Lock Num_Lock Scroll_Lock; do
      press "$key"
      sleep 0.25  # more than four ticks
      running || fail "$key alone ended the show"
      echo "$key: still running"
    done
    press a
    wait_show "$exit_limit_ms"
    expect_status 0
    expect_quiet
    ;;

  close)
    # A request to close the window (WM_DELETE_WINDOW) ends the show like a key.
    start_display
    start_show
    find_window
    sleep 0.3
    "$NEWYEAR_CLOSE_WINDOW" "$wid"
    wait_show "$exit_limit_ms"
    expect_status 0
    expect_quiet
    echo "closed: ended with 0, $waited_ms ms after the request"
    ;;

  signals)
    # SIGTERM and SIGINT end the show after the current frame with 128 + signal.
    start_display
    for signal in TERM:143 INT:130; do
      name="${signal%%:*}"
      want="${signal##*:}"
      start_show env --default-signal="$name"  # background jobs of a script start with SIGINT ignored
      find_window
      sleep 0.3
      kill -s "$name" "$show_pid"
      wait_show "$exit_limit_ms"
      expect_status "$want"
      expect_quiet
      echo "SIG$name: ended with $show_status, $waited_ms ms after the signal"
    done
    # A SIGINT that was ignored when the show started stays ignored.
    start_show env --ignore-signal=INT
    find_window
    kill -s INT "$show_pid"
    sleep 0.3
    running || fail "an ignored SIGINT ended the show"
    kill -s TERM "$show_pid"
    wait_show "$exit_limit_ms"
    expect_status 143
    ;;

  allocation-failure)
    # No frame block: the run-time error line, naming the line of the request,
    # status 203, and no window at all.
    request_line=$(grep -n 'AllocateFrameBlock(' "$source_dir/src/core/show/Program.cpp" | cut -d: -f1)
    [ -n "$request_line" ] || fail "no frame block request in Program.cpp"
    start_display
    xev -root -event substructure >"$work/xev.log" 2>&1 &
    helper_pids+=($!)
    sleep 0.5
    windows_created() { grep -c CreateNotify "$work/xev.log" || true; }
    for display in "$DISPLAY" ""; do
      if [ -n "$display" ]; then where=(DISPLAY="$display"); else where=(-u DISPLAY); fi
      # In a sanitizer build the shim must come before the sanitizer's runtime.
      start_show env "${where[@]}" LD_PRELOAD="$NEWYEAR_FAIL_FRAME_BLOCK" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0"
      wait_show 10000
      expect_status 203
      [ ! -s "$work/show.out" ] || fail "unexpected standard output: $(cat "$work/show.out")"
      [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line"
      [ "$(cat "$work/show.err")" = "Runtime error 203 at Program.cpp:$request_line." ] || fail "wrong line"
      echo "DISPLAY='$display': $(cat "$work/show.err") (status 203)"
    done
    sleep 0.3
    [ "$(windows_created)" -eq 0 ] || fail "a window was created"
    # The watcher does see the show's window when there is one.
    start_show
    find_window
    kill -s TERM "$show_pid"
    wait_show "$exit_limit_ms"
    sleep 0.3
    [ "$(windows_created)" -gt 0 ] || fail "the window watcher saw nothing"
    ;;

  no-display)
    # Without a reachable display: one line naming the cause, status 1, no hang.
    for display in "" ":64999"; do
      if [ -n "$display" ]; then where=(DISPLAY="$display"); else where=(-u DISPLAY); fi
      start_show env "${where[@]}"
      wait_show 10000
      expect_status 1
      [ ! -s "$work/show.out" ] || fail "unexpected standard output"
      [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line on standard error"
      if [ -z "$display" ]; then pattern='^newyear-show: .*no display'; else pattern="^newyear-show: .*display DISPLAY=$display"; fi
      grep -Eq "$pattern" "$work/show.err" || fail "message does not name the cause"
      echo "DISPLAY='$display': $(cat "$work/show.err") (status 1, $waited_ms ms)"
    done
    ;;

  year)
    # --year 2027: the window shows the frames newyear-render renders for that
    # year, which differ from the default show's from frame 23 on.
    : "${NEWYEAR_FRAMES_2027:?}"
    start_display
    show_args=(--year 2027)
    start_show
    find_window
    sleep 2.5
    grab greeting-2027 "$NEWYEAR_FRAMES_2027"
    [ "$frame" -ge 23 ] || fail "frame $frame is before the digit writers write"
    if "$NEWYEAR_MATCH_FRAME" "$work/greeting-2027.ppm" "$NEWYEAR_FRAMES" >"$work/default.match"; then
      fail "the window shows the default show's frame: $(cat "$work/default.match")"
    fi
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    expect_quiet
    # A year that is not four digits from 1000 to 9999: one line, status 2, no window.
    for bad in 999 0999 10000 2O27 ""; do
      show_args=(--year "$bad")
      start_show
      wait_show 10000
      expect_status 2
      [ ! -s "$work/show.out" ] || fail "unexpected standard output"
      [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line on standard error for '$bad'"
      grep -q "^newyear-show: --year: a year is four digits from 1000 to 9999, not '$bad'" "$work/show.err" ||
        fail "message for '$bad': $(cat "$work/show.err")"
      echo "--year '$bad': $(cat "$work/show.err") (status 2)"
    done
    ;;

  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
