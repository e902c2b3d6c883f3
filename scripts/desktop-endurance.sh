#!/usr/bin/env bash
# The real window for a long while under a virtual X display: samples the
# show's resident memory, its CPU time and the frame it shows at intervals,
# and checks that memory does not grow and that the frames keep pace with the
# 18.2065 Hz tick (frames shown versus ticks elapsed).
#
# Usage: scripts/desktop-endurance.sh [SECONDS [INTERVAL]]
#   SECONDS   how long the show runs (default 600)
#   INTERVAL  seconds between samples (default 30)
# Environment: NEWYEAR_BUILD, the build folder (default build), holding
# bin/newyear-show, bin/newyear-render and the tests' frame
# matcher tests/backends/desktop/newyear_sdl_match_frame (scripts/build or
# scripts/test build them); NEWYEAR_MEMORY_SLACK_KIB, the growth allowed
# after the first sample (default 1024); NEWYEAR_SCREEN, the virtual screen
# (default 1280x1024); NEWYEAR_SHOW_ARGS, arguments for newyear-show (for
# example --fullscreen).
#
# Which frame the window shows is found by grabbing it (ImageMagick's import)
# and matching the picture against newyear-render's frames around the one
# expected; the grab takes a moment, so each reading is known to lie between
# the grab's start and end, and a frame either way is allowed for.
set -euo pipefail
cd "$(dirname "$0")/.."

duration="${1:-600}"
interval="${2:-30}"
build="${NEWYEAR_BUILD:-build}"
slack_kib="${NEWYEAR_MEMORY_SLACK_KIB:-1024}"
screen="${NEWYEAR_SCREEN:-1280x1024}"
read -r -a show_args_given <<<"${NEWYEAR_SHOW_ARGS:-}"
export NEWYEAR_SHOW="$build/bin/newyear-show"
render="$build/bin/newyear-render"
export NEWYEAR_MATCH_FRAME="$build/tests/backends/desktop/newyear_sdl_match_frame"
readonly slice_half=150  # frames rendered either side of the expected one

for program in "$NEWYEAR_SHOW" "$render" "$NEWYEAR_MATCH_FRAME"; do
  [ -x "$program" ] || { echo "desktop-endurance: FAIL: $program is missing (build with scripts/build $build)" >&2; exit 1; }
done
# The window tests' harness: the display, the show, its window and the grabs.
harness_name=desktop-endurance
# shellcheck source=tests/backends/desktop/window_harness.sh
. tests/backends/desktop/window_harness.sh
say() { :; }  # the table below is the report

[[ "$duration" =~ ^[0-9]+$ && "$interval" =~ ^[0-9]+$ && "$interval" -gt 0 && "$duration" -ge "$interval" ]] ||
  fail "usage: desktop-endurance.sh [SECONDS [INTERVAL]] with SECONDS >= INTERVAL > 0"

resident_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$show_pid/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$show_pid/stat"; }  # user + system, in clock ticks
clock_hz="$(getconf CLK_TCK)"

display_size="$screen" start_display
show_args=("${show_args_given[@]}")
start_show
find_window

# grab_near EXPECTED: the frame the window shows, searched among the rendered
# frames around EXPECTED; sets frame, grab_start_ms and grab_end_ms.
grab_near() {
  local expected="$1" first last
  first=$((expected - slice_half))
  ((first >= 1)) || first=1
  last=$((expected + slice_half))
  "$render" --from "$first" --to "$last" --raw "$work/slice.raw" 2>/dev/null || fail "newyear-render failed"
  grab shot "$work/slice.raw"
  frame=$((first + frame - 1))
}

rate() { awk -v r="$tick_hz" 'BEGIN { split(r, p, "/"); printf "%.6f", p[1] / p[2] }'; }
hz="$(rate)"

sleep 1
grab_near 18
window_size="$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')"
start_frame="$frame" start_grab_start="$grab_start_ms" start_grab_end="$grab_end_ms"
start_ms="$(now_ms)"
start_cpu="$(cpu_ticks)"
first_kib="$(resident_kib)"
max_kib="$first_kib"
printf '%8s %10s %8s %8s %12s %9s\n' "seconds" "resident" "cpu" "frame" "expected" "late"
printf '%8d %7d KiB %7s %8d %12s %9s\n' 0 "$first_kib" "-" "$frame" "-" "-"

worst_late=0
samples=$((duration / interval))
previous_cpu="$start_cpu" previous_ms="$start_ms"
for ((s = 1; s <= samples; ++s)); do
  sleep_until=$((start_ms + s * interval * 1000))
  while (($(now_ms) < sleep_until)); do
    kill -0 "$show_pid" 2>/dev/null || fail "newyear-show ended by itself"
    sleep 0.5
  done
  kib="$(resident_kib)"
  ((kib > max_kib)) && max_kib="$kib"
  cpu="$(cpu_ticks)"
  now="$(now_ms)"
  cpu_share="$(awk -v c=$((cpu - previous_cpu)) -v hz="$clock_hz" -v ms=$((now - previous_ms)) \
    'BEGIN { printf "%.1f%%", 100 * c / hz / (ms / 1000) }')"
  previous_cpu="$cpu" previous_ms="$now"
  expected="$(awk -v f="$start_frame" -v a="$start_grab_start" -v b="$start_grab_end" -v n="$now" -v hz="$hz" \
    'BEGIN { printf "%d", f + (n - (a + b) / 2) / 1000 * hz }')"
  grab_near "$expected"
  # The frames the tick allows since the first grab: from the latest start of
  # that grab to the earliest end of this one, and the other way round.
  read -r low high late <<<"$(awk -v f0="$start_frame" -v s0="$start_grab_start" -v e0="$start_grab_end" \
    -v f="$frame" -v s="$grab_start_ms" -v e="$grab_end_ms" -v hz="$hz" 'BEGIN {
      low = f0 + (s - e0) / 1000 * hz - 1; high = f0 + (e - s0) / 1000 * hz + 1
      mid = f0 + ((s + e) / 2 - (s0 + e0) / 2) / 1000 * hz
      printf "%.1f %.1f %.1f", low, high, mid - f }')"
  printf '%8d %7d KiB %7s %8d %5.0f..%-6.0f %+8.1f\n' $(((now - start_ms) / 1000)) "$kib" "$cpu_share" "$frame" \
    "$low" "$high" "$late"
  awk -v f="$frame" -v lo="$low" -v hi="$high" 'BEGIN { exit !(f >= lo && f <= hi) }' ||
    fail "frame $frame after $(((now - start_ms) / 1000)) s: the tick allows $low..$high"
  worst_late="$(awk -v a="$worst_late" -v b="$late" 'BEGIN { b = b < 0 ? -b : b; print (b > a ? b : a) }')"
done

end_ms="$(now_ms)"
end_cpu="$(cpu_ticks)"
last_kib="$(resident_kib)"
press space
wait_show "$exit_limit_ms"
expect_status 0

seconds="$(awk -v ms=$((end_ms - start_ms)) 'BEGIN { printf "%.1f", ms / 1000 }')"
fps="$(awk -v f=$((frame - start_frame)) -v ms=$(((grab_start_ms + grab_end_ms) / 2 - (start_grab_start + start_grab_end) / 2)) \
  'BEGIN { printf "%.3f", f / (ms / 1000) }')"
cpu_share="$(awk -v c=$((end_cpu - start_cpu)) -v hz="$clock_hz" -v ms=$((end_ms - start_ms)) \
  'BEGIN { printf "%.1f%%", 100 * c / hz / (ms / 1000) }')"
echo "desktop-endurance: ${seconds} s, frames $start_frame..$frame: $fps frames/s (tick $hz Hz)," \
  "at most $worst_late frames from the tick; CPU $cpu_share of one core;" \
  "window $window_size on $screen;" \
  "resident $first_kib KiB at the first sample, $last_kib KiB at the end, max $max_kib KiB; exit status 0"
((last_kib <= first_kib + slack_kib)) || fail "resident memory grew by $((last_kib - first_kib)) KiB"
