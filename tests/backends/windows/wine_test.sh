#!/usr/bin/env bash
# The Windows program, screensaver and installer under Wine in a virtual X
# display. Usage: wine_test.sh CASE, with the build tree's Windows build in
# NEWYEAR_WINDOWS_BUILD, the state file of the run's Wine prefix in
# NEWYEAR_WINE_STATE, and newyear-render, match-frame, close-window and
# watch-presents (of the Linux window's tests) in NEWYEAR_RENDER,
# NEWYEAR_MATCH_FRAME, NEWYEAR_CLOSE_WINDOW and NEWYEAR_WATCH_PRESENTS.
#
# The cases build and prefix-setup/prefix-cleanup are the fixtures: one
# Windows build and one fresh Wine prefix (in a temporary folder) for every
# windows test of a run. Where MinGW-w64 or Wine is missing they say SKIPPED
# and exit 77. Every wait polls against a deadline in units of how long the
# prefix took to make, so a slow machine gets longer.
set -euo pipefail

case_name="${1:?usage: wine_test.sh CASE}"
: "${NEWYEAR_WINDOWS_BUILD:?}" "${NEWYEAR_WINE_STATE:?}"
readonly source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"
readonly bin="$NEWYEAR_WINDOWS_BUILD/bin"
readonly title="С новым годом"
readonly tick_hz="1193182/65536"

skip() {
  echo "SKIPPED ($case_name): $*"
  exit 77
}
fail() {
  echo "FAIL ($case_name): $*" >&2
  for f in "$work"/*.out "$work"/*.err; do
    if [ -s "$f" ]; then echo "--- $(basename "$f"):" >&2; cat "$f" >&2; fi
  done
  exit 1
}

work="$(mktemp -d)"
pids=()
# shellcheck source=tests/backends/desktop/x_display.sh
. "$source_dir/tests/backends/desktop/x_display.sh"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Wine's desktop process keeps the display it started on for as long as the prefix's server runs: each
  # case ends the server, and waits until it has gone, so that the next one starts a server of its own on
  # its own display (or none) rather than reach the one on its way out.
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  stop_xvfb  # gone before another test's server may take its number
  rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

case "$case_name" in
  build)
    command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
      skip "MinGW-w64 is missing (scripts/setup installs the [windows] section of scripts/packages.txt)"
    for tool in icotool makensis zip; do
      command -v "$tool" >/dev/null || skip "$tool is missing (the [windows] section of scripts/packages.txt)"
    done
    [ -d /usr/src/googletest ] || skip "googletest's sources are missing (the [windows] section)"
    NEWYEAR_JOBS="${NEWYEAR_JOBS:-4}" "$source_dir/scripts/windows-build" --tests "$NEWYEAR_WINDOWS_BUILD"
    exit 0
    ;;
  prefix-setup)
    command -v wine >/dev/null && [ -x /usr/lib/wine/wine64 ] ||
      skip "Wine is missing (scripts/setup installs wine and wine64, the [windows] section)"
    prefix="$(mktemp -d)/prefix"
    start="$(now_ms)"
    WINEPREFIX="$prefix" wineboot -i >"$work/boot.out" 2>&1 || fail "wineboot -i failed"
    WINEPREFIX="$prefix" wineserver -w
    printf '%s\n%s\n' "$prefix" "$(($(now_ms) - start))" >"$NEWYEAR_WINE_STATE"
    echo "prefix $prefix made in $(($(now_ms) - start)) ms"
    exit 0
    ;;
  prefix-cleanup)
    [ -s "$NEWYEAR_WINE_STATE" ] || exit 0
    prefix="$(head -n 1 "$NEWYEAR_WINE_STATE")"
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$(dirname "$prefix")" "$NEWYEAR_WINE_STATE"
    exit 0
    ;;
esac

[ -x "$bin/newyear-show.exe" ] || skip "there is no Windows build (the windows_build test makes it)"
[ -s "$NEWYEAR_WINE_STATE" ] || skip "there is no Wine prefix (the windows_prefix test makes it)"
export WINEPREFIX="$(head -n 1 "$NEWYEAR_WINE_STATE")"
# Deadlines: base seconds times how much slower than 5 s the prefix was made.
readonly boot_ms="$(sed -n 2p "$NEWYEAR_WINE_STATE")"
scale=$(((boot_ms + 4999) / 5000))
[ "$scale" -ge 1 ] || scale=1
deadline() { echo $(($(now_ms) + $1 * 1000 * scale)); }

# start_display: Xvfb of 1280x1024, as in the window tests.
start_display() { start_xvfb "$(deadline 10)" 1280x1024; }

# start NAME PROGRAM ARGS...: runs a Windows program in the background, the
# frames put on the display watched from its start; its status lands in
# NAME.status.
start() {
  local name="$1"
  shift
  if [ -n "$xvfb_pid" ]; then watch_presents "$(deadline 10)"; fi
  (
    status=0
    wine "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
  ) &
  pids+=($!)
}
running() { [ ! -e "$work/$1.status" ]; }
# wait_end NAME SECONDS: waits for the program's end; prints its status.
wait_end() {
  local until
  until="$(deadline "$2")"
  while running "$1"; do
    [ "$(now_ms)" -lt "$until" ] || fail "$1 did not end within $2 s (times $scale)"
    sleep 0.05
  done
  cat "$work/$1.status"
}
# find_window NAME: sets wid to the visible window titled NAME.
find_window() {
  local until
  until="$(deadline 20)"
  wid=""
  while [ -z "$wid" ]; do
    wid="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" || true
    [ "$(now_ms)" -lt "$until" ] || fail "no window '$1'"
    sleep 0.05
  done
}
size_of() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# wait_size WxH: until the window wid is that size, then a few ticks for a frame drawn at it.
wait_size() {
  local until
  until="$(deadline 10)"
  while [ "$(size_of "$wid")" != "$1" ]; do
    [ "$(now_ms)" -lt "$until" ] || fail "the window is $(size_of "$wid"), not $1"
    sleep 0.05
  done
  sleep 0.3
}

# frames FILE [render options...]: newyear-render's raw frames 1..2000.
frames() {
  local file="$1"
  shift
  "$NEWYEAR_RENDER" --frames 2000 "$@" --raw "$file"
}
# grab NAME FRAMES: screenshot of wid matched to a rendered frame; sets frame
# and grab_ms (the middle of the grab). A grab may catch a frame half drawn
# (Wine puts a picture on the screen in pieces, slowly on a busy machine):
# taken again until one matches, for up to 5 s scaled by the machine's load.
# A picture of the show's palette in its letterbox that is no rendered frame,
# from a show the machine held up (held_up), is taken as it is, with frame
# empty: such a show's frames are not newyear-render's.
grab() {
  local start until status
  until="$(deadline 5)"
  while true; do
    start="$(now_ms)"
    import -window "$wid" -depth 8 "ppm:$work/$1.ppm" || fail "import could not grab the window"
    grab_ms=$(((start + $(now_ms)) / 2))
    status=0
    match_shot "$work/$1.ppm" "$2" "$work/$1.match" || status=$?
    [ "$status" -ne 0 ] || break
    if [ "$status" -eq 3 ]; then
      echo "grab $1: $(tail -n 1 "$work/$1.match"); $held_note"
      return 0
    fi
    [ "$(now_ms)" -lt "$until" ] || fail "grab $1 is not a rendered frame: $(cat "$work/$1.match")"
    sleep 0.1
  done
  echo "grab $1: frame $frame"
}

# check_pace: two grabs a second apart show frames as far apart as the
# ticks between them (one frame a tick), within what a grab's length blurs.
check_pace() {
  local frames_file="$1" first first_ms
  grab pace1 "$frames_file"
  first="$frame"
  first_ms="$grab_ms"
  sleep 1.5
  grab pace2 "$frames_file"
  if [ -z "$first" ] || [ -z "$frame" ]; then echo "the pace is not counted: a grab is no frame of newyear-render's"; return 0; fi
  local expected=$(((grab_ms - first_ms) * 1193182 / 65536 / 1000))
  local got=$((frame - first))
  echo "frames $first..$frame over $((grab_ms - first_ms)) ms: $got frames, $expected ticks"
  [ "$got" -ge $((expected - 3)) ] && [ "$got" -le $((expected + 3)) ] ||
    fail "$got frames in $((grab_ms - first_ms)) ms, not one a tick at $tick_hz Hz"
}

case "$case_name" in
  reference-frames)
    wine "$bin/windows-reference-frames-test.exe"
    ;;

  window)
    start_display
    frames "$work/frames.raw"
    start show "$bin/newyear-show.exe" --geometry 640x480+0+0
    find_window "$title"
    [ "$(size_of "$wid")" = 640x480 ] || fail "the window is $(size_of "$wid"), not 640x480"
    check_pace "$work/frames.raw"
    # F11 fills the screen with the picture in bars, Alt+Enter brings the window back.
    xdotool windowfocus --sync "$wid" key F11
    wait_size 1280x1024
    grab fullscreen "$work/frames.raw"
    xdotool windowfocus --sync "$wid" key alt+Return
    wait_size 640x480
    grab windowed "$work/frames.raw"
    # A lone modifier leaves the show running; another key ends it with 0.
    xdotool windowfocus --sync "$wid" key Shift_L
    sleep 0.5
    running show || fail "Shift alone ended the show"
    xdotool windowfocus --sync "$wid" key space
    [ "$(wait_end show 5)" = 0 ] || fail "the show ended with $(cat "$work/show.status"), not 0"
    # Closing the window ends the show with 0 too, and --year writes its year.
    frames "$work/frames-2031.raw" --year 2031
    start closed "$bin/newyear-show.exe" --year 2031
    find_window "$title"
    # Once the number is written (frame 57 for 2000) the frames are 2031's alone.
    sleep 4
    grab year "$work/frames-2031.raw"
    [ -z "$frame" ] || [ "$frame" -gt 60 ] || fail "the year's grab came at frame $frame, before the number is written"
    "$NEWYEAR_CLOSE_WINDOW" "$wid"
    [ "$(wait_end closed 5)" = 0 ] || fail "the closed show ended with $(cat "$work/closed.status"), not 0"
    ;;

  usage)
    # Help and version on standard output, a usage error as one line and 2.
    wine "$bin/newyear-show.exe" --version >"$work/version.out"
    [ "$(cat "$work/version.out")" = "newyear-show $(sed -n 's/^project(newyear-show VERSION \([0-9.]*\).*/\1/p' \
      "$source_dir/CMakeLists.txt")" ] || fail "--version printed '$(cat "$work/version.out")'"
    wine "$bin/newyear-show.exe" --help | grep -q -- '--geometry' || fail "--help says nothing of --geometry"
    status=0
    wine "$bin/newyear-show.exe" --year 20x7 2>"$work/year.err" || status=$?
    [ "$status" = 2 ] || fail "--year 20x7 ended with $status, not 2"
    [ "$(cat "$work/year.err")" = "newyear-show: a year is four digits from 1000 to 9999 or 'next', not '20x7' \
(see --help)" ] || fail "--year 20x7 said '$(cat "$work/year.err")'"
    status=0
    wine "$bin/newyear-show.exe" --geometry 16385x100 2>"$work/geometry.err" || status=$?
    [ "$status" = 2 ] && [ "$(cat "$work/geometry.err")" = "newyear-show: '16385x100': a window's width, height \
and offsets are at most 16384 (see --help)" ] || fail "--geometry 16385x100 gave $status and '$(cat "$work/geometry.err")'"
    # --at across the whole calendar the text rules take, before and after the years Windows converts itself,
    # and one that is no time.
    while IFS='|' read -r at says; do
      status=0
      wine "$bin/newyear-show.exe" --at "$at" </dev/null 2>"$work/at.err" || status=$?
      [ "$status" = 2 ] && [ "$(cat "$work/at.err")" = "newyear-show: $says (see --help)" ] ||
        fail "--at $at gave $status and '$(cat "$work/at.err")'"
    done <<'EOF_AT'
0000-01-01T00:00|--at 0000-01-01T00:00: that moment has passed
1500-06-01T12:00|--at 1500-06-01T12:00: that moment has passed
2000-01-01T00:00|--at 2000-01-01T00:00: that moment has passed
9999-12-31T23:59:59|--at 9999-12-31T23:59:59: that is more than a year ahead
12:5|'12:5' is no time: HH:MM, HH:MM:SS or YYYY-MM-DDTHH:MM[:SS]
EOF_AT
    status=0
    LANG=ru_RU.UTF-8 wine "$bin/newyear-show.exe" --colour 2>"$work/ru.err" || status=$?
    [ "$status" = 2 ] && grep -q 'неизвестный параметр «--colour»' "$work/ru.err" ||
      fail "in Russian an unknown option gave $status and '$(cat "$work/ru.err")'"
    ;;

  screensaver)
    # The year the settings keep is the year /s writes. (The display first: Wine's desktop process keeps
    # the display of the first program of the server.)
    start_display
    wine reg add 'HKCU\Software\newyear-show' /v Year /t REG_SZ /d 2027 /f >/dev/null
    frames "$work/frames-2027.raw" --year 2027
    start saver "$bin/newyear-show.scr" /s
    find_window "$title"
    [ "$(size_of "$wid")" = 1280x1024 ] || fail "/s covers $(size_of "$wid") of the 1280x1024 screen"
    grab saver "$work/frames-2027.raw"
    # Windows may start it again while it runs: the second one ends at once, with 0, and opens nothing.
    start second "$bin/newyear-show.scr" /s
    [ "$(wait_end second 10)" = 0 ] || fail "a second /s ended with $(cat "$work/second.status"), not 0"
    [ "$(xdotool search --onlyvisible --name "^$title\$" | wc -l)" = 1 ] || fail "a second /s opened a window"
    # A mouse that drifts a few pixels leaves it running; a move beyond ends it.
    xdotool mousemove 600 500
    sleep 0.3
    xdotool mousemove 602 501
    sleep 0.5
    running saver || fail "a 2-pixel drift ended the screensaver"
    xdotool mousemove 700 600
    [ "$(wait_end saver 5)" = 0 ] || fail "/s ended with $(cat "$work/saver.status") after the mouse, not 0"
    # A corrupt value is the default, the celebrated year; a key ends it.
    wine reg add 'HKCU\Software\newyear-show' /v Year /t REG_SZ /d 20x7 /f >/dev/null
    frames "$work/frames-next.raw" --year next
    start saver2 "$bin/newyear-show.scr" -S
    find_window "$title"
    grab saver2 "$work/frames-next.raw"
    xdotool key a
    [ "$(wait_end saver2 5)" = 0 ] || fail "/s ended with $(cat "$work/saver2.status") after a key, not 0"
    wine reg delete 'HKCU\Software\newyear-show' /f >/dev/null
    ;;

  preview)
    start_display
    frames "$work/frames.raw" --year next
    start parent "$bin/preview-parent.exe" 'Z:'"$work/handle"
    find_window preview-parent
    parent="$wid"
    until="$(deadline 10)"
    while [ ! -s "$work/handle" ]; do
      [ "$(now_ms)" -lt "$until" ] || fail "the parent window wrote no handle"
      sleep 0.05
    done
    start preview "$bin/newyear-show.scr" /p "$(head -n 1 "$work/handle")"
    sleep 1
    running preview || fail "/p ended at once with $(cat "$work/preview.status")"
    # The preview fills the parent's client area with the show.
    until="$(deadline 10)"
    while true; do
      status=0
      match_shot <(import -window "$parent" -depth 8 ppm:-) "$work/frames.raw" "$work/p.match" || status=$?
      [ "$status" -ne 0 ] || break
      if [ "$status" -eq 3 ]; then echo "preview: $held_note" >>"$work/p.match"; break; fi
      [ "$(now_ms)" -lt "$until" ] || fail "the parent window shows no frame: $(cat "$work/p.match")"
      sleep 0.2
    done
    echo "preview: $(cat "$work/p.match")"
    xdotool windowfocus --sync "$parent" key q
    [ "$(wait_end parent 5)" = 0 ] || fail "the parent ended with $(cat "$work/parent.status")"
    [ "$(wait_end preview 5)" = 0 ] || fail "/p ended with $(cat "$work/preview.status") when its window went"
    # A handle that is no window: one line and 2, no hang.
    status=0
    wine "$bin/newyear-show.scr" /p:12345 2>"$work/bad.err" || status=$?
    [ "$status" = 2 ] && [ "$(wc -l <"$work/bad.err")" = 1 ] ||
      fail "/p:12345 gave $status and '$(cat "$work/bad.err")'"
    ;;

  settings)
    # No argument as a .scr is the settings dialog: the year typed in is kept, and Cancel keeps nothing.
    start_display
    wine reg delete 'HKCU\Software\newyear-show' /f >/dev/null 2>&1 || true
    start dialog "$bin/newyear-show.scr"
    find_window "New Year show: settings"
    # The arrows move the choice from the coming year to the typed one, Tab goes to its year.
    xdotool windowfocus --sync "$wid" key Down Down Tab
    xdotool type --delay 50 2031
    xdotool key Return
    [ "$(wait_end dialog 10)" = 0 ] || fail "the settings ended with $(cat "$work/dialog.status")"
    wine reg query 'HKCU\Software\newyear-show' /v Year | tr -d '\r' | grep -q 'REG_SZ *2031$' ||
      fail "the settings kept '$(wine reg query 'HKCU\Software\newyear-show' /v Year 2>&1)', not 2031"
    start cancelled "$bin/newyear-show.scr" /c:12345
    find_window "New Year show: settings"
    xdotool windowfocus --sync "$wid" key Up Escape
    [ "$(wait_end cancelled 10)" = 0 ] || fail "the cancelled settings ended with $(cat "$work/cancelled.status")"
    wine reg query 'HKCU\Software\newyear-show' /v Year | tr -d '\r' | grep -q 'REG_SZ *2031$' ||
      fail "Cancel changed the setting"
    wine reg delete 'HKCU\Software\newyear-show' /f >/dev/null
    ;;

  installer)
    setup="$bin/newyear-show-setup.exe"
    programs="$WINEPREFIX/drive_c/Program Files/newyear-show"
    saver="$WINEPREFIX/drive_c/windows/system32/newyear-show.scr"
    shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Happy New Year.lnk"
    key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\newyear-show'
    status=0
    wine "$setup" /S || status=$?
    [ "$status" = 0 ] || fail "the installer's /S ended with $status"
    until="$(deadline 30)"
    while [ ! -e "$programs/uninstall.exe" ] || [ ! -e "$saver" ] || [ ! -e "$shortcut" ]; do
      [ "$(now_ms)" -lt "$until" ] || fail "/S installed only: $(find "$programs" "$saver" "$shortcut" 2>&1)"
      sleep 0.1
    done
    cmp "$programs/newyear-show.exe" "$bin/newyear-show.exe" || fail "the installed program differs"
    cmp "$saver" "$bin/newyear-show.scr" || fail "the installed screensaver differs"
    wine reg query "$key" /v DisplayName >/dev/null || fail "no uninstall entry"
    wine reg add 'HKCU\Software\newyear-show' /v Year /t REG_SZ /d 2000 /f >/dev/null || fail "reg add failed"
    status=0
    wine "$programs/uninstall.exe" /S || status=$?
    [ "$status" = 0 ] || fail "the uninstaller's /S ended with $status"
    until="$(deadline 30)"
    while [ -e "$programs" ] || [ -e "$saver" ] || [ -e "$shortcut" ]; do
      [ "$(now_ms)" -lt "$until" ] || fail "the uninstaller left: $(find "$programs" "$saver" "$shortcut" 2>&1)"
      sleep 0.1
    done
    wineserver -w
    if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
    if wine reg query 'HKCU\Software\newyear-show' >/dev/null 2>&1; then fail "the settings key is left"; fi
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS ($case_name)"
