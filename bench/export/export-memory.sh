#!/usr/bin/env bash
# Peak resident memory of newyear-render's exports against the number of
# frames: it must stay flat. GIF and raw frames go to /dev/null, PNG files
# into a temporary folder (removed afterwards).
# Usage: bench/export/export-memory.sh [RENDERER [FRAMES...]]
#   default: build/bin/newyear-render, 1000 10000 100000 frames
set -euo pipefail
cd "$(dirname "$0")/../.."
renderer="${1:-build/bin/newyear-render}"
shift || true
counts=("$@")
[ "${#counts[@]}" -gt 0 ] || counts=(1000 10000 100000)
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

measure() {  # FORMAT FRAMES ARGUMENTS...
  local format="$1" frames="$2"
  shift 2
  /usr/bin/time -f "%M %e" -o "$folder/time" "$renderer" --frames "$frames" "$@"
  read -r kib seconds <"$folder/time"
  printf '%-4s %9s frames  peak resident %7s KiB  %7s s\n' "$format" "$frames" "$kib" "$seconds"
}

for frames in "${counts[@]}"; do
  measure gif "$frames" --gif /dev/null
  mkdir "$folder/png"
  measure png "$frames" --png "$folder/png/f%d.png"
  rm -rf "$folder/png"
  measure raw "$frames" --raw /dev/null
done
