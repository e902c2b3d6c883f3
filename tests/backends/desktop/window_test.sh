#!/usr/bin/env bash
# End-to-end tests of the real newyear-show in a virtual X display.
# Usage: window_test.sh CASE, with the programs named by NEWYEAR_SHOW,
# NEWYEAR_FRAMES (newyear-render's raw frames 1..600), NEWYEAR_FRAMES_2027
# (the same with --year 2027), NEWYEAR_MATCH_FRAME, NEWYEAR_CLOSE_WINDOW,
# NEWYEAR_FAIL_FRAME_BLOCK, NEWYEAR_LIBRARY_GIVES_UP, NEWYEAR_FOREIGN_WINDOW
# and NEWYEAR_CURSOR_SHOWN, and the icon theme's folder in NEWYEAR_ICON_DIR.
#
# Each case starts its own Xvfb (which picks a free display number itself,
# so cases can run side by side) and cleans up after itself; every wait has
# a limit.
set -euo pipefail

case_name="${1:?usage: window_test.sh CASE}"
: "${NEWYEAR_SHOW:?}" "${NEWYEAR_FRAMES:?}" "${NEWYEAR_MATCH_FRAME:?}" "${NEWYEAR_CLOSE_WINDOW:?}"
: "${NEWYEAR_FAIL_FRAME_BLOCK:?}" "${NEWYEAR_LIBRARY_GIVES_UP:?}" "${NEWYEAR_FOREIGN_WINDOW:?}"
: "${NEWYEAR_CURSOR_SHOWN:?}" "${NEWYEAR_ICON_DIR:?}"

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
# Mesa's shader cache, openbox's and XScreenSaver's files and anything else
# kept under the home go to a home of the run's own, removed with it.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME"

fail() {
  echo "FAIL ($case_name): $*" >&2
  for f in "$work"/show.err "$work"/show.out; do
    if [ -s "$f" ]; then echo "--- $(basename "$f"):" >&2; cat "$f" >&2; fi
  done
  exit 1
}

for tool in Xvfb xdotool import xwininfo xev xprop openbox; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (scripts/setup installs xvfb, xdotool, imagemagick, x11-utils, openbox)"
done

# The user's SDL choices would change what is tested, and so would a
# screensaver's window.
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER WAYLAND_DISPLAY XSCREENSAVER_WINDOW

now_ms() { echo $(($(date +%s%N) / 1000000)); }

readonly screen_size="1920x1280"

# start_display [Xvfb options...]: a screen of display_size, else screen_size.
start_display() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${display_size:-$screen_size}x24" -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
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

# A window manager that follows the freedesktop hints, as on a desktop;
# without one a fullscreen request is answered by nobody.
start_window_manager() {
  openbox --sm-disable --config-file /dev/null >"$work/wm.log" 2>&1 &
  helper_pids+=($!)
  for _ in $(seq 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return; fi
    sleep 0.05
  done
  fail "openbox did not start within 10 s: $(cat "$work/wm.log")"
}

# start_show [command prefix...]: runs newyear-show in the background, with
# the arguments in show_args.
show_args=()
start_show() {
  "$@" "$NEWYEAR_SHOW" "${show_args[@]}" >"$work/show.out" 2>"$work/show.err" &
  show_pid=$!
}

# open_foreign_window W H: a window of another program, as a screensaver
# daemon opens for its hack; sets foreign_id (0x hex) and foreign_pid.
open_foreign_window() {
  "$NEWYEAR_FOREIGN_WINDOW" "$1" "$2" >"$work/foreign.id" &
  foreign_pid=$!
  helper_pids+=("$foreign_pid")
  for _ in $(seq 200); do
    foreign_id="$(head -n 1 "$work/foreign.id")"
    if [ -n "$foreign_id" ]; then return; fi
    sleep 0.05
  done
  fail "the foreign window did not open within 10 s"
}

# Sets wid to the show's visible window.
find_window() {
  wid="$(timeout 10 xdotool search --sync --onlyvisible --pid "$show_pid" 2>/dev/null | head -n 1)" || true
  [ -n "$wid" ] || fail "no window of newyear-show appeared within 10 s"
}

running() { kill -0 "$show_pid" 2>/dev/null; }

# expect_own_line: standard error ends with one line of the program's own,
# the only one, with no control character in it; lines before it are what
# the libraries said themselves, passed on.
expect_own_line() {
  [ "$(grep -c '^newyear-show: ' "$work/show.err")" -eq 1 ] || fail "expected one line of the program's own"
  own_line="$(tail -n 1 "$work/show.err")"
  [ "${own_line#newyear-show: }" != "$own_line" ] || fail "the last line is not the program's own"
  if LC_ALL=C grep -q '[[:cntrl:]]' <<<"$own_line"; then fail "a control character in the line"; fi
}

# After a show started under a limit: true when it ran (then it is stopped
# with SIGTERM and must end with 143) or when the dynamic loader refused it
# with its own line and status 127 (at the very edge the loader maps the
# libraries but not its own data, and says only "out of memory", or that it
# cannot allocate the first thread's TLS); false, with the show ended and
# its status in show_status, otherwise.
ran_or_loader_refused() {
  local label="$1"
  if running; then
    kill -s TERM "$show_pid"
    wait_show "$exit_limit_ms"
    expect_status 143
    echo "$label: ran"
    return 0
  fi
  wait_show 0
  if [ "$show_status" -eq 127 ] &&
    grep -qE "error while loading shared libraries|^out of memory$|^cannot allocate TLS data structures" "$work/show.err"; then
    echo "$label: the loader: $(cat "$work/show.err")"
    return 0
  fi
  return 1
}

# A sanitizer's shadow memory does not fit under an address-space limit.
sanitized() { grep -q __asan_init "$NEWYEAR_SHOW"; }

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

# grab NAME [FRAMES]: screenshot of the window wid (a window id, or root),
# matched to a rendered frame (of NEWYEAR_FRAMES unless FRAMES is given);
# sets frame, grab_start_ms and grab_end_ms. A screenshot can catch the
# window while the X server is still copying a frame in (a large window on a
# loaded machine), so it is taken again up to twice before the grab fails.
grab() {
  local attempt
  for attempt in 1 2 3; do
    grab_start_ms="$(now_ms)"
    import -window "$wid" -depth 8 "ppm:$work/$1.ppm" || fail "import could not grab the window"
    grab_end_ms="$(now_ms)"
    if "$NEWYEAR_MATCH_FRAME" "$work/$1.ppm" "${2:-$NEWYEAR_FRAMES}" >"$work/$1.match"; then break; fi
    [ "$attempt" -lt 3 ] || fail "grab $1 is not a rendered frame: $(cat "$work/$1.match")"
    echo "grab $1, try $attempt: $(tail -n 1 "$work/$1.match"); again"
    sleep 0.2
  done
  frame="$(sed -n 's/^frame //p' "$work/$1.match")"
  echo "grab $1: $(head -n 1 "$work/$1.match"), frame $frame"
}

window_size() { xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
window_place() {
  xwininfo -id "$wid" |
    awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
         END {print w "x" h "+" x "+" y}'
}

# wait_place PLACE: waits until the window is at PLACE (WxH+X+Y), then a few
# ticks more, so that the show has drawn it at that size.
wait_place() {
  for _ in $(seq 100); do
    running || fail "the show ended"
    if [ "$(window_place)" = "$1" ]; then
      sleep 0.3
      return
    fi
    sleep 0.05
  done
  fail "the window is at $(window_place), not $1"
}

# wait_size WxH: the same for the size alone (a window manager places the window).
wait_size() {
  for _ in $(seq 100); do
    running || fail "the show ended"
    if [ "$(window_size)" = "$1" ]; then
      sleep 0.3
      return
    fi
    sleep 0.05
  done
  fail "the window is $(window_size), not $1"
}

# The mouse cursor over the middle of the window: "shown" or "hidden".
cursor_over_window() {
  local place w h x y
  place="$(window_place)"
  IFS='x+' read -r w h x y <<<"$place"
  # (mousemove --sync waits for a move that never comes when the pointer is there already)
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 0.1
  "$NEWYEAR_CURSOR_SHOWN"
}

# The window icon (_NET_WM_ICON: for each size width, height, then ARGB
# pixels) is the icon theme's PNG files, every size from 16 to 256 pixels.
expect_window_icon() {
  xprop -len 1000000 -id "$wid" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //; s/, /\n/g' >"$work/icon.prop"
  for size in 16 22 24 32 48 64 96 128 256; do
    echo "$size"
    echo "$size"
    convert "$NEWYEAR_ICON_DIR/${size}x${size}/apps/newyear-show.png" -depth 8 rgba:- | od -An -v -tu1 |
      awk '{for (k = 1; k <= NF; k++) b[n++] = $k}
           END {for (k = 0; k < n; k += 4) printf "%.0f\n", b[k + 3] * 16777216 + b[k] * 65536 + b[k + 1] * 256 + b[k + 2]}'
  done >"$work/icon.png.argb"
  cmp -s "$work/icon.prop" "$work/icon.png.argb" ||
    fail "the window icon is not the theme's 16..256 ($(head -c 80 "$work/icon.prop" | tr '\n' ' ')...)"
  echo "window icon: sizes 16 to 256, as in $NEWYEAR_ICON_DIR"
}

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
    expect_window_icon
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

  small-screen)
    # On a screen smaller than 320x240 the window fits on it, at 4:3.
    for display_size in 320x200:264x198 100x100:100x75; do
      expected="${display_size#*:}"
      display_size="${display_size%:*}"
      start_display
      start_show
      find_window
      wait_size "$expected"
      press space
      wait_show "$exit_limit_ms"
      expect_status 0
      expect_quiet
      echo "a ${display_size} screen: a $expected window"
      kill "$xvfb_pid"
      wait "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    done
    unset display_size
    ;;

  content-opengl | content-software)
    # The renderer path, as when SDL's renderer is chosen (here OpenGL on the
    # CPU, or SDL's software renderer).
    start_display
    export SDL_RENDER_DRIVER="${case_name#content-}"
    start_show
    find_window
    sleep 1
    grab first
    xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1200 600
    sleep 0.3
    grab wide
    press F11
    wait_place "$screen_size+0+0"
    grab fullscreen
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

  software-path)
    # Without a GPU the window opens without any OpenGL context: no Mesa
    # rasteriser mapped, no threads of its own.
    start_display
    start_show
    find_window
    sleep 0.3
    if grep -Eq 'swrast_dri|libgallium|libLLVM|libGLX_mesa' "/proc/$show_pid/maps"; then
      fail "OpenGL was loaded: $(grep -Eo '[^/]*(swrast_dri|libgallium|libLLVM|libGLX_mesa)[^ ]*' "/proc/$show_pid/maps" | sort -u | tr '\n' ' ')"
    fi
    echo "threads: $(ls "/proc/$show_pid/task" | wc -l)"
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    ;;

  memory-limits)
    # Under an address-space limit the show runs, or ends with status 1 and
    # its one line naming the cause; it never dies of a signal. Finely
    # around where the window starts to fit (there Xlib aborts when it
    # cannot allocate a reply), then coarsely. (Below about 25 MB the
    # dynamic loader itself cannot map the libraries: its line, status 127;
    # or the frame block cannot be had: the run-time error 203.)
    if sanitized; then echo "left out in a sanitizer build"; echo "PASS ($case_name)"; exit 0; fi
    start_display
    refused=0
    program_ran=false  # whether a smaller limit already let the program's own code run
    for kb in $({ seq 24000 250 34000; echo 24600; echo 24700; } | sort -n) $((40 * 1024)) $((60 * 1024)) \
      $((100 * 1024)) $((300 * 1024)) $((1000 * 1024)); do
      start_show bash -c "ulimit -v $kb && exec \"\$0\""
      for _ in $(seq 40); do running || break; sleep 0.05; done
      ran_or_loader_refused "$kb KiB" && continue
      # Below every limit at which the program began, the loader may also die
      # of SIGSEGV while it sets up the first thread, silently, before any
      # code of the program runs (glibc's init_tls): nothing of ours can catch it.
      if [ "$show_status" -eq 139 ] && ! $program_ran && [ ! -s "$work/show.err" ]; then
        echo "$kb KiB: the loader died before the program began (SIGSEGV)"
        continue
      fi
      program_ran=true
      # No room left for the frame block, before any window: the show's own run-time error.
      if [ "$show_status" -eq 203 ] && grep -qx 'Runtime error 203 at Program.cpp:[0-9]*\.' "$work/show.err"; then
        echo "$kb KiB: $(cat "$work/show.err") (status 203)"
        continue
      fi
      expect_status 1
      expect_own_line
      grep -Eq "^newyear-show: (cannot open the window: .|not enough memory$)" <<<"$own_line" ||
        fail "$kb KiB: the line does not say the window could not be opened"
      refused=$((refused + 1))
      echo "$kb KiB: status 1, $(cat "$work/show.err")"
    done
    [ "$refused" -gt 0 ] || fail "no limit was too small for the window: the sweep misses the place where it starts to fit"
    ;;

  descriptor-limits)
    # With few file descriptors the same: the show runs, or ends with status
    # 1 and its one line naming the limit (or, with fewer still, the dynamic
    # loader cannot open the libraries: its line, status 127). A sanitizer's
    # own checks want descriptors too (its vptr check reads the memory map),
    # and report false faults without them: left out of such a build.
    if sanitized; then echo "left out in a sanitizer build"; echo "PASS ($case_name)"; exit 0; fi
    start_display
    refused=0
    for n in 4 5 6 7 8 10 16; do
      start_show bash -c "ulimit -n $n && exec \"\$0\""
      for _ in $(seq 40); do running || break; sleep 0.05; done
      ran_or_loader_refused "$n descriptors" && continue
      expect_status 1
      expect_own_line
      grep -q "^newyear-show: cannot open the window: ." <<<"$own_line" ||
        fail "$n descriptors: the line does not say the window could not be opened"
      refused=$((refused + 1))
      echo "$n descriptors: status 1, $(cat "$work/show.err")"
    done
    [ "$refused" -gt 0 ] || fail "no limit was too small for the window"
    ;;

  library-gives-up)
    # A library that ends the process with a signal while the window opens:
    # what it said is passed on, then the program's one line, status 1.
    start_display
    for signal in ABRT SEGV; do
      number="$(kill -l "$signal")"
      start_show env LD_PRELOAD="$NEWYEAR_LIBRARY_GIVES_UP" NEWYEAR_GIVE_UP_SIGNAL="$number" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0:handle_segv=0:handle_abort=0"
      wait_show 10000
      expect_status 1
      [ "$(head -n 2 "$work/show.err")" = $'libfake: giving up\nlibfake: second line' ] ||
        fail "SIG$signal: what the library said was lost"
      expect_own_line
      [ "$own_line" = "newyear-show: cannot open the window: a library gave up (SIG$signal)" ] ||
        fail "SIG$signal: the line does not name the signal"
      echo "SIG$signal: status $show_status, $(tr '\n' '|' <"$work/show.err")"
    done
    # A library that says a lot while the window opens, and the window opens:
    # all of it is passed on, unchanged.
    start_show env LD_PRELOAD="$NEWYEAR_LIBRARY_GIVES_UP" NEWYEAR_GIVE_UP_SIGNAL=0 \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0"
    find_window
    kill -s TERM "$show_pid"
    wait_show "$exit_limit_ms"
    expect_status 143
    for k in $(seq 300); do printf 'libfake: a warning of line %03d, not the last\n' "$k"; done >"$work/said"
    cmp -s "$work/said" "$work/show.err" || fail "what the library said was not passed on whole ($(wc -c <"$work/show.err") bytes)"
    echo "300 lines, $(wc -c <"$work/said") bytes, passed on whole"
    ;;

  display-dies)
    # The X server killed at any moment of the start-up: status 1 and one line.
    for try in $(seq 20); do
      start_display
      start_show
      sleep "0.0$((try % 10))$((RANDOM % 10))"
      kill -s KILL "$xvfb_pid"
      wait "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
      wait_show 10000
      expect_status 1
      expect_own_line
    done
    echo "20 tries: $(cat "$work/show.err")"
    ;;

  one-line)
    # Whatever the libraries add, the program's message stays one line.
    mcookie_value="$(mcookie)"
    xauth -q -f "$work/auth" add :0 . "$mcookie_value"
    start_display -auth "$work/auth"
    start_show env XAUTHORITY="$work/nonexistent"
    wait_show 10000
    expect_status 1
    expect_own_line
    echo "wrong XAUTHORITY: $(cat "$work/show.err")"
    start_show env -u DISPLAY WAYLAND_DISPLAY=no-such-wayland-display XDG_RUNTIME_DIR=
    wait_show 10000
    expect_status 1
    expect_own_line
    echo "bad WAYLAND_DISPLAY: $(cat "$work/show.err")"
    start_show env DISPLAY=$':64998\nsecond line\e[31m'
    wait_show 10000
    expect_status 1
    expect_own_line
    echo "DISPLAY with a newline: $(cat "$work/show.err")"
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
      grep -q "^newyear-show: --year: a year is four digits from 1000 to 9999 or 'next', not '$bad'" "$work/show.err" ||
        fail "message for '$bad': $(cat "$work/show.err")"
      echo "--year '$bad': $(cat "$work/show.err") (status 2)"
    done
    ;;

  preview)
    # xscreensaver-settings' preview: the hack is started with both --root and
    # --window-id (and XSCREENSAVER_WINDOW may name another window); it draws
    # into the given window, the show's frames, and SIGTERM ends it.
    start_display
    open_foreign_window 400 300
    wid="$foreign_id"
    for spelling in "--root --window-id" "-root -window-id"; do
      read -r -a words <<<"$spelling"
      show_args=("${words[0]}" "${words[1]}" "$foreign_id")
      start_show env XSCREENSAVER_WINDOW="$(xwininfo -root | awk '/Window id:/ {print $4}')"
      sleep 1
      grab "preview-${words[0]}"
      read -r f1 s1 e1 <<<"$frame $grab_start_ms $grab_end_ms"
      sleep 1
      grab "preview-${words[0]}-later"
      expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
      kill -s TERM "$show_pid"
      wait_show "$exit_limit_ms"
      expect_status 143
      expect_quiet
      echo "$spelling $foreign_id: drawn into the given window"
    done
    ;;

  geometry)
    # --geometry WxH+X+Y opens the window there at that size (a bare X server
    # places it as asked, -X-Y from the far edges), the frames exact in 4:3;
    # with a window manager the size holds; --display 0 is the only display
    # Xvfb has, and any other is a usage error naming SDL's list.
    start_display
    for geometry in 640x480+0+0 640x480+30+40 500x500-10-20; do
      show_args=(--geometry "$geometry")
      start_show
      find_window
      case "$geometry" in
        500x500-10-20) expected="500x500+$((${screen_size%x*} - 510))+$((${screen_size#*x} - 520))" ;;
        *) expected="$geometry" ;;
      esac
      wait_place "$expected"
      grab "geometry-$geometry"
      echo "--geometry $geometry: the window at $(window_place)"
      press space
      wait_show "$exit_limit_ms"
      expect_status 0
      expect_quiet
    done
    show_args=(--display 0 --geometry 640x480)
    start_show
    find_window
    wait_size 640x480
    grab display-0
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    show_args=(--display 1)
    start_show
    wait_show 10000
    expect_status 2
    expect_own_line
    grep -q -- "--display 1: there is no such display; SDL lists 1 display (0: $screen_size+0+0)" "$work/show.err" ||
      fail "the message: $(cat "$work/show.err")"
    echo "--display 1: $(cat "$work/show.err") (status 2)"
    start_window_manager
    show_args=(--geometry 640x480)
    start_show
    find_window
    wait_size 640x480
    grab geometry-wm
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    ;;

  cycles)
    # --cycles 1 plays one show cycle, frames 1..235 (12.9 s), and ends by
    # itself with status 0; the last frame it shows is the cycle's.
    start_display
    show_args=(--cycles 1 --geometry 640x480+0+0)
    start_show
    started_ms="$(now_ms)"
    find_window
    wait_place 640x480+0+0
    sleep 11.5
    grab late-in-the-cycle
    [ "$frame" -le 235 ] || fail "frame $frame is after the cycle"
    wait_show 4000
    expect_status 0
    expect_quiet
    ran_ms=$(($(now_ms) - started_ms))
    echo "--cycles 1 ended by itself after $ran_ms ms"
    ((ran_ms >= 12500 && ran_ms <= 15500)) || fail "one cycle took $ran_ms ms, not about 12900"
    # --at on a wall clock in 2300, past the reach of 64-bit nanoseconds since
    # 1970: the number's cycle begins 11.9 s before the moment (57 frames) and
    # --cycles 1 ends the show 234 frames later, 24.7 s after the start.
    command -v faketime >/dev/null || fail "faketime is missing (scripts/packages.txt)"
    show_args=(--cycles 1 --at 2300-06-01T12:00:15 --geometry 640x480+0+0)
    # A sanitizer build lets faketime's preloaded library come before its own.
    start_show env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" faketime '2300-06-01 12:00:00'
    started_ms="$(now_ms)"
    wait_show 45000
    expect_status 0
    expect_quiet
    ran_ms=$(($(now_ms) - started_ms))
    echo "--at 15 s ahead in 2300 with --cycles 1 ended by itself after $ran_ms ms"
    ((ran_ms >= 22000 && ran_ms <= 33000)) || fail "it took $ran_ms ms, not about 24700"
    ;;

  fullscreen | fullscreen-wm)
    # --fullscreen covers the screen, the picture letterboxed at 4:3 and the
    # frames exact, no cursor; F11 and Alt+Enter switch back and forth
    # without ending the show or losing its pace; a key then ends it. With a
    # window manager (as on a desktop) and without one (a bare X server).
    start_display
    if [ "$case_name" = fullscreen-wm ]; then start_window_manager; fi
    show_args=(--fullscreen)
    start_show
    find_window
    wait_place "$screen_size+0+0"
    [ "$(cursor_over_window)" = hidden ] || fail "the mouse cursor shows over the fullscreen window"
    grab fullscreen
    read -r f1 s1 e1 <<<"$frame $grab_start_ms $grab_end_ms"
    mode=fullscreen
    for key in F11 alt+Return F11 alt+KP_Enter; do
      press "$key"
      if [ "$mode" = fullscreen ]; then mode=window; cursor=shown; else mode=fullscreen; cursor=hidden; fi
      if [ "$mode" = fullscreen ]; then wait_place "$screen_size+0+0"; else wait_size 960x720; fi
      [ "$(cursor_over_window)" = "$cursor" ] || fail "the mouse cursor is not $cursor in $mode mode"
      echo "$key: $mode at $(window_place), cursor $cursor"
      grab "after-$key"
    done
    expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
    press F11
    wait_size 960x720
    press space
    wait_show "$exit_limit_ms"
    expect_status 0
    expect_quiet
    ;;

  root)
    # As xscreensaver starts a hack with no window of its own: the show
    # paints the root window, keeps time, ignores keys and ends on SIGTERM.
    start_display
    show_args=(--root)
    start_show
    wid=root
    sleep 1
    grab first
    read -r f1 s1 e1 <<<"$frame $grab_start_ms $grab_end_ms"
    for key in space Escape a; do
      xdotool key "$key"
      sleep 0.25
      running || fail "$key ended the show on the root window"
    done
    grab second
    expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
    kill -s TERM "$show_pid"
    wait_show "$exit_limit_ms"
    expect_status 143
    expect_quiet
    ;;

  screensaver-window)
    # xscreensaver's way: -root with the window in XSCREENSAVER_WINDOW (hex or
    # decimal). The picture fills it at 4:3 and follows its size; keys do not
    # end the show, SIGTERM does; when the window goes, so does the show.
    start_display
    open_foreign_window 640 400
    wid="$foreign_id"
    show_args=(-root)
    for form in hex decimal; do
      if [ "$form" = hex ]; then named="$foreign_id"; else named="$((foreign_id))"; fi
      start_show env XSCREENSAVER_WINDOW="$named"
      sleep 1
      grab "$form"
      if [ "$form" = hex ]; then
        xdotool windowsize --sync "$wid" 500 700
        sleep 0.3
        grab "$form-resized"
        xdotool windowsize --sync "$wid" 640 400
      fi
      xdotool windowfocus --sync "$wid"
      for key in space Escape; do
        xdotool key "$key"
        sleep 0.25
        running || fail "$key ended the show in the screensaver's window"
      done
      kill -s TERM "$show_pid"
      wait_show "$exit_limit_ms"
      expect_status 143
      expect_quiet
      echo "XSCREENSAVER_WINDOW=$named: frames shown, keys ignored, SIGTERM gave 143"
    done
    start_show env XSCREENSAVER_WINDOW="$foreign_id"
    sleep 1
    grab before-the-window-goes
    kill "$foreign_pid"
    wait_show "$exit_limit_ms"
    expect_status 0
    expect_quiet
    echo "the window went: ended with 0, $waited_ms ms later"
    # A window id that names nothing: one line, status 1.
    start_show env XSCREENSAVER_WINDOW="$foreign_id"
    wait_show 10000
    expect_status 1
    [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line"
    grep -q "no such window" "$work/show.err" || fail "the message does not say there is no such window"
    echo "a window that is gone: $(cat "$work/show.err") (status 1)"
    ;;

  window-id)
    # --window-id draws into a window that another program opened; keys do
    # not end the show, SIGINT does.
    start_display
    open_foreign_window 800 450
    wid="$foreign_id"
    show_args=(--window-id "$foreign_id")
    start_show env --default-signal=INT
    sleep 1
    grab first
    read -r f1 s1 e1 <<<"$frame $grab_start_ms $grab_end_ms"
    xdotool windowfocus --sync "$wid" key space
    sleep 0.25
    running || fail "a key ended the show in the given window"
    sleep 1
    grab second
    expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
    kill -s INT "$show_pid"
    wait_show "$exit_limit_ms"
    expect_status 130
    expect_quiet
    ;;

  xscreensaver)
    # Debian's XScreenSaver itself, told to run the show (by name, as the
    # README's programs: line does): its daemon starts the hack in a window of its own, the screen shows the show's frames,
    # and deactivating ends the hack. (XScreenSaver runs no hacks as root:
    # as root, the daemon runs as nobody.)
    for tool in xscreensaver xscreensaver-command; do
      command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs xscreensaver)"
    done
    start_display
    home="$work/home"
    mkdir -p "$home"
    cat >"$home/.xscreensaver" <<EOF_SETTINGS
mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
programs: "New Year Show" newyear-show --root \\n\\
EOF_SETTINGS
    # The hack xscreensaver finds on its PATH: a copy in a folder of this
    # test's own, which the daemon's user can reach wherever the build tree
    # lies (a clone in root's home, mode 700, is out of nobody's reach).
    mkdir -p "$work/hacks"
    cp "$NEWYEAR_SHOW" "$work/hacks/newyear-show"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
      chown -R nobody "$home"
      chmod 755 "$work" "$work/hacks"
      as_user=(runuser -u nobody --)
    fi
    saver() {
      "${as_user[@]}" env DISPLAY="$DISPLAY" HOME="$home" PATH="$work/hacks:$PATH" "$@"
    }
    # The daemon now and then stops short of answering on a busy machine
    # (its log ends before it reaches the display's input devices), so an
    # attempt that has not answered in 15 s is ended and the daemon started
    # again, up to three times; each attempt's log is kept for the failure.
    answered=""
    for attempt in 1 2 3; do
      saver xscreensaver -no-splash -verbose >"$work/xscreensaver-$attempt.log" 2>&1 &
      daemon_pid=$!
      helper_pids+=("$daemon_pid")
      for _ in $(seq 150); do
        if saver xscreensaver-command -time >/dev/null 2>&1; then answered=$attempt; break; fi
        kill -0 "$daemon_pid" 2>/dev/null || break
        sleep 0.1
      done
      [ -z "$answered" ] || break
      if kill -0 "$daemon_pid" 2>/dev/null; then
        echo "xscreensaver attempt $attempt: no answer in 15 s, started again"
        kill "$daemon_pid" 2>/dev/null || true
        wait "$daemon_pid" 2>/dev/null || true
      else
        wait "$daemon_pid" && status=0 || status=$?
        echo "xscreensaver attempt $attempt: the daemon ended with status $status before answering"
      fi
    done
    if [ -z "$answered" ]; then
      for log in "$work"/xscreensaver-*.log; do echo "--- $(basename "$log"):" >&2; tail -n 8 "$log" >&2; done
      fail "xscreensaver did not answer in three attempts"
    fi
    daemon_log="$work/xscreensaver-$answered.log"
    saver xscreensaver-command -activate >/dev/null || fail "xscreensaver does not activate: $(tail -n 5 "$daemon_log")"
    # The show that xscreensaver started on this display (other tests may run shows of their own).
    hack=""
    for _ in $(seq 100); do
      for pid in $(pgrep -x newyear-show || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -Eqx "DISPLAY=$DISPLAY(\.0)?"; then hack="$pid"; fi
      done
      if [ -n "$hack" ]; then break; fi
      sleep 0.1
    done
    [ -n "$hack" ] || fail "xscreensaver did not start the show: $(grep -i 'newyear\|hack' "$daemon_log" | tail -n 5)"
    window="$(tr '\0' '\n' <"/proc/$hack/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')"
    [ -n "$window" ] || fail "the hack has no XSCREENSAVER_WINDOW"
    echo "xscreensaver started the show (pid $hack) in window $window"
    sleep 1.5
    wid=root
    grab screen
    # xscreensaver-gfx leaves as it unblanks, so the hack ends an orphan of
    # PID 1 and stays a zombie until PID 1 reaps it, which a container's
    # PID 1 may do late or never: a zombie has ended.
    hack_runs() {
      local state
      state="$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\) .*/\1/p' "/proc/$hack/stat" 2>/dev/null)" || return 1
      [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
    }
    saver xscreensaver-command -deactivate >/dev/null
    for _ in $(seq 50); do
      if ! hack_runs; then break; fi
      sleep 0.1
    done
    if hack_runs; then
      fail "the show still runs after xscreensaver deactivated: $(ps -o stat=,ppid= -p "$hack")"
    fi
    echo "deactivated: the show ended"
    ;;

  command-line)
    # The answers that need no display, as a user's shell sees them: status,
    # which stream, one line for an error; run without DISPLAY, so that
    # reaching for a window would show as status 1.
    run_show() {
      show_status=0
      env -u DISPLAY "$NEWYEAR_SHOW" "$@" >"$work/show.out" 2>"$work/show.err" || show_status=$?
    }
    run_show --help
    expect_status 0
    grep -q '^Usage: newyear-show' "$work/show.out" || fail "--help printed no usage"
    [ ! -s "$work/show.err" ] || fail "--help wrote to standard error"
    run_show --version
    expect_status 0
    grep -Eqx 'newyear-show [0-9]+\.[0-9]+\.[0-9]+' "$work/show.out" || fail "--version printed '$(cat "$work/show.out")'"
    [ ! -s "$work/show.err" ] || fail "--version wrote to standard error"
    for args in "--frobnicate" "--window-id 0x" "--window-id -3" "--root --fullscreen" "extra" "--at 24:00" \
      "--at 2020-01-01T00:00" "--cycles 0" "--geometry 640" "--display -1" "--root --geometry 640x480" \
      "--year nxt" "--geometry 16385x100" "--start-time 2026-12-31T23:59"; do
      read -r -a words <<<"$args"
      run_show "${words[@]}"
      expect_status 2
      [ ! -s "$work/show.out" ] || fail "$args: a usage error wrote to standard output"
      [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "$args: expected one line on standard error"
      grep -q '^newyear-show: .*(see --help)$' "$work/show.err" || fail "$args: $(cat "$work/show.err")"
      echo "$args: $(cat "$work/show.err") (status 2)"
    done
    # An empty time is refused as the renderer refuses it.
    run_show --at ''
    expect_status 2
    grep -q "^newyear-show: --at: '' is no time" "$work/show.err" || fail "--at '': $(cat "$work/show.err")"
    # Control characters in what the line quotes are written as escapes.
    run_show $'--a\nb\e[31m'
    expect_status 2
    [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "an option with a newline: expected one line"
    grep -q '^newyear-show: .*--a\\nb\\x1B\[31m' "$work/show.err" || fail "an option with a newline: $(cat "$work/show.err")"
    show_status=0
    env -u DISPLAY XSCREENSAVER_WINDOW=$'0x2\nsecond' "$NEWYEAR_SHOW" --root >"$work/show.out" 2>"$work/show.err" || show_status=$?
    expect_status 1
    [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "XSCREENSAVER_WINDOW with a newline: expected one line"
    grep -q "^newyear-show: XSCREENSAVER_WINDOW='0x2\\\\nsecond' is not a window id" "$work/show.err" ||
      fail "XSCREENSAVER_WINDOW with a newline: $(cat "$work/show.err")"
    echo "control characters: $(cat "$work/show.err")"
    show_status=0
    "$NEWYEAR_SHOW" --help >/dev/full 2>"$work/show.err" || show_status=$?
    expect_status 1
    grep -q 'cannot write' "$work/show.err" || fail "a lost --help was not reported"
    ;;

  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
