#!/usr/bin/env bash
# The real newyear-show when things go wrong: usage errors, no display or
# a display that dies, no memory, few file descriptors, a library that gives
# up; always its own one line and a status, never a hang.
# Usage: window_failure_test.sh CASE (one of: command-line, no-display, one-line, display-dies, allocation-failure, memory-limits, descriptor-limits, library-gives-up), with
# the programs of window_harness.sh. Each case starts its own Xvfb (which picks a
# free display number itself, so cases run side by side) and cleans up after
# itself; every wait polls against a deadline scaled to the machine.
set -euo pipefail
readonly source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"

case_name="${1:?usage: window_failure_test.sh CASE}"
harness_name="$case_name"
unset NEWYEAR_WATCH_PRESENTS  # no case grabs a frame, and some give the display no way in
# shellcheck source=tests/backends/desktop/window_harness.sh
. "$(dirname "$0")/window_harness.sh"
require_window_test_tools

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

# settled: the show started under a limit has ended, or it runs: its window
# is up and two seconds have passed since the start (started_ms).
settled() {
  running || return 0
  (($(now_ms) - started_ms >= 2000)) && [ -n "$(xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null)" ]
}

# (A sanitizer's shadow memory does not fit under an address-space limit: see sanitized.)

case "$case_name" in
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

  no-display)
    # Without a reachable display: one line naming the cause, status 1, no hang.
    for display in "" ":64999"; do
      if [ -n "$display" ]; then where=(DISPLAY="$display"); else where=(-u DISPLAY); fi
      start_show env "${where[@]}"
      wait_show "$(scaled_ms 10000)"
      expect_status 1
      [ ! -s "$work/show.out" ] || fail "unexpected standard output"
      [ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "expected one line on standard error"
      if [ -z "$display" ]; then pattern='^newyear-show: .*no display'; else pattern="^newyear-show: .*display DISPLAY=$display"; fi
      grep -Eq "$pattern" "$work/show.err" || fail "message does not name the cause"
      echo "DISPLAY='$display': $(cat "$work/show.err") (status 1, $waited_ms ms)"
    done
    ;;

  one-line)
    # Whatever the libraries add, the program's message stays one line.
    mcookie_value="$(mcookie)"
    xauth -q -f "$work/auth" add :0 . "$mcookie_value"
    start_display -auth "$work/auth"
    start_show env XAUTHORITY="$work/nonexistent"
    wait_show "$(scaled_ms 10000)"
    expect_status 1
    expect_own_line
    echo "wrong XAUTHORITY: $(cat "$work/show.err")"
    start_show env -u DISPLAY WAYLAND_DISPLAY=no-such-wayland-display XDG_RUNTIME_DIR=
    wait_show "$(scaled_ms 10000)"
    expect_status 1
    expect_own_line
    echo "bad WAYLAND_DISPLAY: $(cat "$work/show.err")"
    start_show env DISPLAY=$':64998\nsecond line\e[31m'
    wait_show "$(scaled_ms 10000)"
    expect_status 1
    expect_own_line
    echo "DISPLAY with a newline: $(cat "$work/show.err")"
    ;;

  display-dies)
    # The X server killed at any moment of the start-up: status 1 and one line.
    for try in $(seq 20); do
      start_display
      start_show
      sleep "0.0$((try % 10))$((RANDOM % 10))"
      stop_display KILL
      wait_show "$(scaled_ms 10000)"
      expect_status 1
      expect_own_line
    done
    echo "20 tries: $(cat "$work/show.err")"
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
      wait_show "$(scaled_ms 10000)"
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
      started_ms="$(now_ms)"
      poll 20000 settled || true
      ran_or_loader_refused "$kb KiB" && continue
      # Below every limit at which the program began, the loader may also die
      # of SIGSEGV while it sets up the first thread, silently, before any
      # code of the program runs (glibc's init_tls): nothing of ours can catch it.
      if [ "$show_status" -eq 139 ] && ! $program_ran && [ ! -s "$work/show.err" ]; then
        echo "$kb KiB: the loader died before the program began (SIGSEGV)"
        continue
      fi
      # Or the C++ run-time, setting itself up before main, finds no room to
      # throw its want of memory and ends the program with its own line.
      if [ "$show_status" -eq 134 ] && ! $program_ran &&
        [ "$(cat "$work/show.err")" = "terminate called without an active exception" ]; then
        echo "$kb KiB: the C++ run-time gave up before the program began: $(cat "$work/show.err")"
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
      started_ms="$(now_ms)"
      poll 20000 settled || true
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
      wait_show "$(scaled_ms 10000)"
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

  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
