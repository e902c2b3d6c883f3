#!/usr/bin/env bash
# One show cycle at 1280x960 into each kind of video, made by newyear-render
# itself and by its RGB frames piped into Debian's ffmpeg with the same codec
# settings and the same enlargement, in alternating runs; prints each run's
# wall time and peak resident memory (the renderer's; ffmpeg's in the pipe)
# and the medians side by side.
# Usage: bench/export/video-vs-pipe.sh [RENDERER [RUNS [FORMATS...]]]
#        (default build/bin/newyear-render, 7 runs, mp4 webm mkv)
set -euo pipefail
cd "$(dirname "$0")/../.."
renderer="$(realpath "${1:-build/bin/newyear-render}")"
runs="${2:-7}"
shift 2 || shift $# || true
formats=("$@")
((${#formats[@]})) || formats=(mp4 webm mkv)
command -v ffmpeg >/dev/null || { echo "video-vs-pipe: ffmpeg is missing" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The renderer's own settings for each kind (src/video/CodecFactory.cpp).
codec() {
  case "$1" in
    mp4) echo "-c:v libx264 -preset veryfast -crf 27.9 -x264-params me=dia:subme=7:ref=2:trellis=1:psy=0:no-fast-pskip=1:no-dct-decimate=1:no-deblock=1:chroma-qp-offset=-6 -pix_fmt yuv420p -movflags +faststart" ;;
    webm) echo "-c:v libvpx-vp9 -deadline realtime -cpu-used 7 -crf 34 -b:v 0 -tune-content screen -row-mt 1 -sharpness 4 -lag-in-frames 0 -pix_fmt yuv420p" ;;
    mkv) echo "-c:v ffv1 -level 3 -coder rice -context 0 -slicecrc 1 -slices 24 -pix_fmt bgr0" ;;
  esac
}

# Every 5 rows become 6 and every pixel 4 wide, nearest neighbour, as the
# renderer's --video does by default.
pipe() {
  # shellcheck disable=SC2046
  "$renderer" --rgb - --frames 235 |
    /usr/bin/time -f '%e %M' -o "$work/pipe-time" ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 320x200 -r 596591/32768 -i - \
      -vf scale=1280:960:flags=neighbor $(codec "$1") "$work/pipe.$1"
}

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# The wall time, and the peak resident KiB of what /usr/bin/time measured into $work/$1-time.
measured() {
  local name="$1"
  shift
  printf '%s %s\n' "$(seconds "$@")" "$(cut -d' ' -f2 <"$work/$name-time")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-5s %10s %10s %7s %11s %11s %12s %12s\n' kind renderer pipe ratio "peak MiB" "pipe MiB" "size" "pipe size"
for kind in "${formats[@]}"; do
  : >"$work/own" && : >"$work/piped"
  for ((k = 0; k < runs; k++)); do
    measured own /usr/bin/time -f '%e %M' -o "$work/own-time" "$renderer" --video "$work/own.$kind" >>"$work/own"
    measured pipe pipe "$kind" >>"$work/piped"
  done
  own=$(cut -d' ' -f1 <"$work/own" | median)
  piped=$(cut -d' ' -f1 <"$work/piped" | median)
  ownPeak=$(cut -d' ' -f2 <"$work/own" | median)
  pipePeak=$(cut -d' ' -f2 <"$work/piped" | median)
  printf '%-5s %9.3fs %9.3fs %7.2f %11.0f %11.0f %12d %12d\n' "$kind" "$own" "$piped" "$(echo "$own / $piped" | bc -l)" \
    "$(echo "$ownPeak / 1024" | bc -l)" "$(echo "$pipePeak / 1024" | bc -l)" \
    "$(stat -c %s "$work/own.$kind")" "$(stat -c %s "$work/pipe.$kind")"
  echo "      runs (s KiB): renderer $(tr '\n' ',' <"$work/own")" >&2
  echo "      runs (s KiB): pipe     $(tr '\n' ',' <"$work/piped")" >&2
done
