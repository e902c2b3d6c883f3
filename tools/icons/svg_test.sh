#!/usr/bin/env bash
# The scalable icon, drawn by librsvg (as GTK and most desktops draw it) at
# the theme's sizes, shows the same picture as the PNG of that size: its
# light, in a 12 x 12 grid over the icon, follows the PNG's closely. A blank,
# shifted or mis-scaled drawing fails.
set -euo pipefail
icons=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "svg_test: $*" >&2; exit 1; }

# The grey level of each cell of the picture in a 12 x 12 grid, on black.
grid() { convert "$1" -background black -alpha remove -colorspace gray -resize '12x12!' -depth 8 gray:- | od -An -v -tu1; }

for n in 48 64 96 128 256; do
  rsvg-convert -w "$n" -h "$n" "$icons/hicolor/scalable/apps/newyear-show.svg" -o "$work/svg-$n.png" ||
    fail "rsvg-convert cannot draw the SVG at $n px"
  grid "$work/svg-$n.png" >"$work/svg"
  grid "$icons/hicolor/${n}x$n/apps/newyear-show.png" >"$work/png"
  r=$(paste <(tr -s ' ' '\n' <"$work/svg" | grep .) <(tr -s ' ' '\n' <"$work/png" | grep .) | awk '
    { n++; sx += $1; sy += $2; sxx += $1 * $1; syy += $2 * $2; sxy += $1 * $2 }
    END { vx = sxx - sx * sx / n; vy = syy - sy * sy / n
          if (n != 144 || vx <= 0 || vy <= 0) { print 0; exit }
          printf "%.3f\n", (sxy - sx * sy / n) / sqrt(vx * vy) }')
  echo "$n px: the SVG's light follows the PNG's with correlation $r"
  awk -v r="$r" 'BEGIN { exit !(r >= 0.8) }' || fail "at $n px the SVG does not show the PNG's picture (correlation $r)"
done
