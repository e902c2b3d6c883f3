#!/usr/bin/env bash
# The real newyear-show's window in a virtual X display: what it shows, at
# which size and place, at which pace; fullscreen, the renderer paths, --year,
# --geometry and --cycles.
# Usage: window_picture_test.sh CASE (one of: content, held-up, small-screen, content-opengl, content-software, year, geometry, cycles, fullscreen, fullscreen-wm, software-path), with
# the programs of window_harness.sh. Each case starts its own Xvfb (which picks a
# free display number itself, so cases run side by side) and cleans up after
# itself; every wait polls against a deadline scaled to the machine.
set -euo pipefail

case_name="${1:?usage: window_picture_test.sh CASE}"
harness_name="$case_name"
# shellcheck source=tests/backends/desktop/window_harness.sh
. "$(dirname "$0")/window_harness.sh"
require_window_test_tools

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
    f1="$frame" s1="$grab_start_ms" e1="$grab_end_ms"
    sleep 2
    grab second
    expect_advance "$f1" "$s1" "$e1" "$frame" "$grab_start_ms" "$grab_end_ms"
    # Hidden for two seconds: the show's clock goes on.
    xdotool windowunmap --sync "$wid"
    sleep 2
    running || fail "the show ended while its window was hidden"
    xdotool windowmap --sync "$wid"
    # (A hidden window is given no frames, which the watch cannot tell from
    # frames lost to a hold-up: it starts anew from here.)
    watch_presents "$(($(now_ms) + $(scaled_ms 10000)))"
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

  held-up)
    # A show the machine holds up for longer than a tick (here stopped for
    # 300 ms) finds its clock further on and goes on from there, as on a slow
    # PC, so that its frames need no longer be newyear-render's (they still
    # are where the ticks it lost fell just before launches that were due
    # anyway); the watch on its frames sees the ticks lost, and a grab that
    # is no rendered frame is then taken with a note.
    start_display
    start_show
    find_window
    sleep 1
    grab before
    kill -STOP "$show_pid"
    sleep 0.3
    kill -CONT "$show_pid"
    sleep 1
    held_up >/dev/null || fail "a show stopped for 300 ms was not seen held up: $(tail -n 2 "$work/presents")"
    behind="$(held_up_ms)"
    # 300 ms hold five or six ticks' starts; the first was the next frame's
    # anyway, so the frames fall four or five ticks (220 or 275 ms) behind.
    ((behind >= 200)) || fail "the frames fell $behind ms behind the ticks, not the four or five ticks it lost"
    grab after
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
      stop_display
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
    [ -z "$frame" ] || [ "$frame" -ge 23 ] || fail "frame $frame is before the digit writers write"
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
      wait_show "$(scaled_ms 10000)"
      expect_status 2
      [ ! -s "$work/show.out" ] || fail "unexpected standard output"
      [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line on standard error for '$bad'"
      grep -q "^newyear-show: --year: a year is four digits from 1000 to 9999 or 'next', not '$bad'" "$work/show.err" ||
        fail "message for '$bad': $(cat "$work/show.err")"
      echo "--year '$bad': $(cat "$work/show.err") (status 2)"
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
    wait_show "$(scaled_ms 10000)"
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
    # 11.5 s after the start, however long the window took to appear.
    late_ms=$((started_ms + 11500 - $(now_ms)))
    ((late_ms > 0)) || fail "the window appeared only $((11500 - late_ms)) ms after the start"
    sleep "$(awk -v ms="$late_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    grab late-in-the-cycle
    [ -z "$frame" ] || [ "$frame" -le 235 ] || fail "frame $frame is after the cycle"
    wait_show "$(scaled_ms 4000)"
    expect_status 0
    expect_quiet
    ran_ms=$(($(now_ms) - started_ms))
    echo "--cycles 1 ended by itself after $ran_ms ms"
    # Not shorter than the cycle; longer by the start-up, which a busy machine draws out.
    ((ran_ms >= 12500 && ran_ms <= 12900 + $(scaled_ms 2600))) || fail "one cycle took $ran_ms ms, not about 12900"
    # --at on a wall clock in 2300, past the reach of 64-bit nanoseconds since
    # 1970: the number's cycle begins 11.9 s before the moment (57 frames) and
    # --cycles 1 ends the show 234 frames later, 24.7 s after the start. Not in
    # a sanitizer build: there faketime's clock makes glibc's futex waits fail
    # ("The futex facility returned an unexpected error code").
    if sanitized; then echo "--at in 2300: left out in a sanitizer build"; echo "PASS ($case_name)"; exit 0; fi
    command -v faketime >/dev/null || fail "faketime is missing (scripts/packages.txt)"
    show_args=(--cycles 1 --at 2300-06-01T12:00:15 --geometry 640x480+0+0)
    start_show faketime '2300-06-01 12:00:00'
    started_ms="$(now_ms)"
    wait_show "$(scaled_ms 45000)"
    expect_status 0
    expect_quiet
    ran_ms=$(($(now_ms) - started_ms))
    echo "--at 15 s ahead in 2300 with --cycles 1 ended by itself after $ran_ms ms"
    ((ran_ms >= 22000 && ran_ms <= 24700 + $(scaled_ms 8300))) || fail "it took $ran_ms ms, not about 24700"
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
    f1="$frame" s1="$grab_start_ms" e1="$grab_end_ms"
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

  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
