# shellcheck shell=bash disable=SC2034,SC2317 # items for the sourcing scripts; functions called through poll
# The shared harness of the real window's tests (window_*_test.sh) and of
# scripts/desktop-endurance.sh, sourced by them: a virtual X display, the show
# started in it, its window found and grabbed, and waits that poll against a
# deadline scaled to how busy the machine is.
#
# Before sourcing: harness_name (used in messages) and NEWYEAR_SHOW; for
# grab, NEWYEAR_MATCH_FRAME (and NEWYEAR_FRAMES as its default frames), and
# NEWYEAR_WATCH_PRESENTS to tell a held-up show's frames (without it every
# grab must be a rendered frame).
# The sourcing script gets the work folder in work, its own home there, and a
# cleanup on exit that ends the show, the helpers and the display.

: "${harness_name:?}" "${NEWYEAR_SHOW:?}"

readonly title="С новым годом"
readonly tick_hz="1193182/65536"

# How much longer than on an idle machine a wait may take here, in percent:
# NEWYEAR_TEST_TIMEOUT_SCALE times 100 when it is set, else 100 plus twice
# the last minute's load per core of the machine (the load counts every
# core's waiting tasks, whatever cores this test may use; two cores busy with
# other work and two tests beside: about 400). Every deadline below is a base
# time times this.
timeout_percent="$(awk -v given="${NEWYEAR_TEST_TIMEOUT_SCALE:-}" -v cores="$(getconf _NPROCESSORS_ONLN)" '
  { if (given != "") s = given * 100; else s = 100 + 200 * $1 / cores
    printf "%d", s < 100 ? 100 : s }' /proc/loadavg)"
readonly timeout_percent

# scaled_ms BASE_MS: a deadline of BASE_MS on an idle machine, here.
scaled_ms() { echo $(($1 * timeout_percent / 100)); }

# A key ends the show after the current frame, at most about one tick after
# the press; the limit leaves room for a busy test machine.
exit_limit_ms="$(scaled_ms 1000)"
readonly exit_limit_ms

work="$(mktemp -d)"
show_pid=""
helper_pids=()
# shellcheck source=tests/backends/desktop/x_display.sh
. "$(dirname "${BASH_SOURCE[0]}")/x_display.sh"
stop_display() { stop_xvfb "$@"; }

cleanup() {
  if [ -n "$show_pid" ]; then kill -KILL "$show_pid" 2>/dev/null || true; fi
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
# Mesa's shader cache, openbox's and XScreenSaver's files and anything else
# kept under the home go to a home of the run's own, removed with it.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME"

fail() {
  echo "FAIL ($harness_name): $*" >&2
  for f in "$work"/show.err "$work"/show.out; do
    if [ -s "$f" ]; then echo "--- $(basename "$f"):" >&2; cat "$f" >&2; fi
  done
  if [ -n "$xvfb_pid" ]; then
    if kill -0 "$xvfb_pid" 2>/dev/null; then echo "--- Xvfb ($DISPLAY) still runs" >&2; else echo "--- Xvfb had ended" >&2; fi
    if [ -s "$work/xvfb.log" ]; then tail -n 5 "$work/xvfb.log" >&2; fi
  fi
  exit 1
}

# A line of progress; a caller with output of its own may make it quiet.
say() { echo "$@"; }

for tool in Xvfb xdotool import xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs xvfb, xdotool, imagemagick, x11-utils)"
done

# The user's SDL choices would change what is tested, and so would a
# screensaver's window.
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER WAYLAND_DISPLAY XSCREENSAVER_WINDOW

# poll BASE_MS COMMAND...: runs COMMAND every 50 ms until it succeeds (0) or
# the scaled deadline has passed (1).
poll() {
  local deadline
  deadline=$(($(now_ms) + $(scaled_ms "$1")))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

# Within SECONDS on an idle machine, for messages.
within() { echo "within $(awk -v ms="$(scaled_ms $(($1 * 1000)))" 'BEGIN { printf "%g", ms / 1000 }') s"; }

screen_size="1920x1280"

# start_display [Xvfb options...]: a screen of display_size, else screen_size.
start_display() {
  start_xvfb "$(($(now_ms) + $(scaled_ms 10000)))" "${display_size:-$screen_size}" "$@"
}

# start_show [command prefix...]: runs newyear-show in the background, with
# the arguments in show_args, its frames watched from the first.
show_args=()
start_show() {
  if [ -n "$xvfb_pid" ]; then watch_presents "$(($(now_ms) + $(scaled_ms 10000)))"; fi
  "$@" "$NEWYEAR_SHOW" "${show_args[@]}" >"$work/show.out" 2>"$work/show.err" &
  show_pid=$!
}

running() { kill -0 "$show_pid" 2>/dev/null; }

# True for a show built with AddressSanitizer, where some cases cannot run.
sanitized() { grep -q __asan_init "$NEWYEAR_SHOW"; }

# Sets wid to the show's visible window.
find_window() {
  wid=""
  window_shown() {
    wid="$(xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null | head -n 1)" || true
    [ -n "$wid" ] && return 0
    running || fail "the show ended before its window appeared"
    return 1
  }
  poll 20000 window_shown || fail "no window of newyear-show appeared $(within 20)"
}

# wait_show LIMIT_MS: waits for the show to end (LIMIT_MS is the deadline
# here, already scaled); sets show_status and waited_ms.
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

# grab NAME [FRAMES]: screenshot of the window wid (a window id, or root),
# matched to a rendered frame (of NEWYEAR_FRAMES unless FRAMES is given);
# sets frame, grab_start_ms and grab_end_ms. A screenshot can catch the
# window before the show has drawn into it, or while the X server is still
# copying a frame in (a large window on a loaded machine), so it is taken
# again until it matches or the deadline has passed. A picture of the show's
# palette in its letterbox that is no rendered frame, from a show the
# machine held up (held_up), is taken as it is, with frame empty: such a
# show's frames are not newyear-render's.
grab() {
  local attempt=0 deadline status
  deadline=$(($(now_ms) + $(scaled_ms 3000)))
  while true; do
    attempt=$((attempt + 1))
    grab_start_ms="$(now_ms)"
    # (import waits for ever on a window that goes while it reads it)
    timeout "$(($(scaled_ms 10000) / 1000 + 1))" import -window "$wid" -depth 8 "ppm:$work/$1.ppm" ||
      fail "import could not grab the window"
    grab_end_ms="$(now_ms)"
    status=0
    match_shot "$work/$1.ppm" "${2:-$NEWYEAR_FRAMES}" "$work/$1.match" || status=$?
    [ "$status" -ne 0 ] || break
    if [ "$status" -eq 3 ]; then
      say "grab $1: $(head -n 1 "$work/$1.match"), $(tail -n 1 "$work/$1.match"); $held_note"
      return 0
    fi
    (($(now_ms) < deadline)) || fail "grab $1 is not a rendered frame after $attempt tries: $(cat "$work/$1.match")"
    say "grab $1, try $attempt: $(tail -n 1 "$work/$1.match"); again"
    sleep 0.2
  done
  say "grab $1: $(head -n 1 "$work/$1.match"), frame $frame"
}

window_size() { xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
window_place() {
  xwininfo -id "$wid" |
    awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
         END {print w "x" h "+" x "+" y}'
}

# What the window tests need besides: the test programs the build made, named
# by NEWYEAR_FRAMES (newyear-render's raw frames 1..600), NEWYEAR_MATCH_FRAME,
# NEWYEAR_CLOSE_WINDOW, NEWYEAR_FAIL_FRAME_BLOCK, NEWYEAR_LIBRARY_GIVES_UP,
# NEWYEAR_FOREIGN_WINDOW and NEWYEAR_CURSOR_SHOWN, the icon theme's folder in
# NEWYEAR_ICON_DIR, and the X tools.
require_window_test_tools() {
  : "${NEWYEAR_FRAMES:?}" "${NEWYEAR_MATCH_FRAME:?}" "${NEWYEAR_CLOSE_WINDOW:?}"
  : "${NEWYEAR_FAIL_FRAME_BLOCK:?}" "${NEWYEAR_LIBRARY_GIVES_UP:?}" "${NEWYEAR_FOREIGN_WINDOW:?}"
  : "${NEWYEAR_CURSOR_SHOWN:?}" "${NEWYEAR_ICON_DIR:?}"
  local tool
  for tool in xev xprop openbox; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs x11-utils, openbox)"
  done
}

# A window manager that follows the freedesktop hints, as on a desktop;
# without one a fullscreen request is answered by nobody.
start_window_manager() {
  openbox --sm-disable --config-file /dev/null >"$work/wm.log" 2>&1 &
  helper_pids+=($!)
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  poll 10000 wm_up || fail "openbox did not start $(within 10): $(cat "$work/wm.log")"
}

# open_foreign_window W H: a window of another program, as a screensaver
# daemon opens for its hack; sets foreign_id (0x hex) and foreign_pid.
open_foreign_window() {
  "$NEWYEAR_FOREIGN_WINDOW" "$1" "$2" >"$work/foreign.id" &
  foreign_pid=$!
  helper_pids+=("$foreign_pid")
  foreign_open() { foreign_id="$(head -n 1 "$work/foreign.id")"; [ -n "$foreign_id" ]; }
  poll 10000 foreign_open || fail "the foreign window did not open $(within 10)"
}

# expect_own_line: standard error ends with one line of the program's own,
# the only one, with no control character in it; lines before it are what
# the libraries said themselves, passed on.
expect_own_line() {
  [ "$(grep -c '^newyear-show: ' "$work/show.err")" -eq 1 ] || fail "expected one line of the program's own"
  own_line="$(tail -n 1 "$work/show.err")"
  [ "${own_line#newyear-show: }" != "$own_line" ] || fail "the last line is not the program's own"
  if LC_ALL=C grep -q '[[:cntrl:]]' <<<"$own_line"; then fail "a control character in the line"; fi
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

# wait_place PLACE: waits until the window is at PLACE (WxH+X+Y), then a few
# ticks more, so that the show has drawn it at that size.
wait_place() {
  placed() { running || fail "the show ended"; [ "$(window_place)" = "$1" ]; }
  poll 5000 placed "$1" || fail "the window is at $(window_place), not $1"
  sleep 0.3
}

# wait_size WxH: the same for the size alone (a window manager places the window).
wait_size() {
  sized() { running || fail "the show ended"; [ "$(window_size)" = "$1" ]; }
  poll 5000 sized "$1" || fail "the window is $(window_size), not $1"
  sleep 0.3
}

# expect_advance F1 START1 END1 F2 START2 END2: the frame number moved on as
# 18.2065 frames a second over the time between the two grabs (each grab
# happened somewhere between its start and end), within a frame either way;
# not counted where a grab has no frame (a held-up show's).
expect_advance() {
  local f1="$1" s1="$2" e1="$3" f2="$4" s2="$5" e2="$6"
  if [ -z "$f1" ] || [ -z "$f2" ]; then say "the pace is not counted: a grab is no frame of newyear-render's"; return 0; fi
  awk -v f1="$f1" -v s1="$s1" -v e1="$e1" -v f2="$f2" -v s2="$s2" -v e2="$e2" -v rate="$tick_hz" '
    BEGIN {
      split(rate, r, "/"); hz = r[1] / r[2]
      low = (s2 - e1) / 1000 * hz - 1; high = (e2 - s1) / 1000 * hz + 1
      printf "frames %d -> %d: advanced %d, expected %.1f .. %.1f\n", f1, f2, f2 - f1, low, high
      exit !((f2 - f1) >= low && (f2 - f1) <= high)
    }' || fail "the show did not keep time"
}
