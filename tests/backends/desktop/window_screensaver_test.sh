#!/usr/bin/env bash
# The real newyear-show as a screensaver's hack: on the root window, in
# XSCREENSAVER_WINDOW, in a --window-id, in the settings' preview, and under
# Debian's XScreenSaver itself.
# Usage: window_screensaver_test.sh CASE (one of: root, screensaver-window, window-id, preview, xscreensaver), with
# the programs of window_harness.sh. Each case starts its own Xvfb (which picks a
# free display number itself, so cases run side by side) and cleans up after
# itself; every wait polls against a deadline scaled to the machine.
set -euo pipefail

case_name="${1:?usage: window_screensaver_test.sh CASE}"
harness_name="$case_name"
# shellcheck source=tests/backends/desktop/window_harness.sh
. "$(dirname "$0")/window_harness.sh"
require_window_test_tools

case "$case_name" in
  root)
    # As xscreensaver starts a hack with no window of its own: the show
    # paints the root window, keeps time, ignores keys and ends on SIGTERM.
    start_display
    show_args=(--root)
    start_show
    wid=root
    sleep 1
    grab first
    f1="$frame" s1="$grab_start_ms" e1="$grab_end_ms"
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
    wait_show "$(scaled_ms 10000)"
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
    f1="$frame" s1="$grab_start_ms" e1="$grab_end_ms"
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
      f1="$frame" s1="$grab_start_ms" e1="$grab_end_ms"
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
    # attempt that has not answered in 15 s (scaled) is ended and the daemon
    # started again, up to three times; each attempt's log is kept for the failure.
    answered=""
    daemon_answers() {
      saver xscreensaver-command -time >/dev/null 2>&1 && return 0
      ! kill -0 "$daemon_pid" 2>/dev/null && return 0
      return 1
    }
    for attempt in 1 2 3; do
      saver xscreensaver -no-splash -verbose >"$work/xscreensaver-$attempt.log" 2>&1 &
      daemon_pid=$!
      helper_pids+=("$daemon_pid")
      if poll 15000 daemon_answers && kill -0 "$daemon_pid" 2>/dev/null; then answered=$attempt; break; fi
      if kill -0 "$daemon_pid" 2>/dev/null; then
        echo "xscreensaver attempt $attempt: no answer $(within 15), started again"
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
    watch_presents "$(($(now_ms) + $(scaled_ms 10000)))"  # the hack's frames, from its first
    saver xscreensaver-command -activate >/dev/null || fail "xscreensaver does not activate: $(tail -n 5 "$daemon_log")"
    # The show that xscreensaver started on this display (other tests may run shows of their own).
    hack=""
    hack_started() {
      for pid in $(pgrep -x newyear-show || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -Eqx "DISPLAY=$DISPLAY(\.0)?"; then hack="$pid"; fi
      done
      [ -n "$hack" ]
    }
    poll 10000 hack_started || true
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
    hack_ended() { ! hack_runs; }
    if ! poll 5000 hack_ended; then
      fail "the show still runs after xscreensaver deactivated: $(ps -o stat=,ppid= -p "$hack")"
    fi
    echo "deactivated: the show ended"
    ;;

  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
