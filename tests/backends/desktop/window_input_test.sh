#!/usr/bin/env bash
# How the real newyear-show ends: keys, lone modifiers, a close request and
# signals.
# Usage: window_input_test.sh CASE (one of: keys, modifiers, close, signals), with
# the programs of window_harness.sh. Each case starts its own Xvfb (which picks a
# free display number itself, so cases run side by side) and cleans up after
# itself; every wait polls against a deadline scaled to the machine.
set -euo pipefail

case_name="${1:?usage: window_input_test.sh CASE}"
harness_name="$case_name"
# shellcheck source=tests/backends/desktop/window_harness.sh
. "$(dirname "$0")/window_harness.sh"
require_window_test_tools

case "$case_name" in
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

  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
