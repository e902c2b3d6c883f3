#!/usr/bin/env bash
# The web page is the same bytes whichever folder it is built in: builds it
# with scripts/web-build into two folders of different names and depths
# under WORK_DIR and compares the two sites file by file.
# Usage: reproducible.sh WORK_DIR NEWYEAR_MAKE_ICONS
set -euo pipefail
work="${1:?usage: reproducible.sh WORK_DIR NEWYEAR_MAKE_ICONS}"
icons="${2:?usage: reproducible.sh WORK_DIR NEWYEAR_MAKE_ICONS}"
source="$(cd "$(dirname "$0")/../../.." && pwd)"
rm -rf "$work"
mkdir -p "$work"
for dir in "$work/first" "$work/another/second"; do
  mkdir -p "$(dirname "$dir")"
  "$source/scripts/web-build" --icons "$icons" "$dir" >"$dir.log" 2>&1 || {
    cat "$dir.log" >&2
    echo "FAIL - the page did not build in $dir" >&2
    exit 1
  }
done
if diff -r "$work/first/site" "$work/another/second/site" >"$work/diff.log"; then
  echo "ok - two builds in different folders give the same site, byte for byte"
  rm -rf "$work"
else
  cat "$work/diff.log"
  echo "FAIL - the site differs between build folders (kept in $work)" >&2
  exit 1
fi
