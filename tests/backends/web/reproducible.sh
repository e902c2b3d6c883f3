#!/usr/bin/env bash
# The web page is the same bytes whichever folder it is built in: builds it
# with scripts/web-build into a folder of another name and depth under
# WORK_DIR and compares the site file by file with BUILT, a build already
# made elsewhere (else builds it twice, in two such folders).
# Usage: reproducible.sh WORK_DIR NEWYEAR_MAKE_ICONS [BUILT]
set -euo pipefail
usage="usage: reproducible.sh WORK_DIR NEWYEAR_MAKE_ICONS [BUILT]"
work="${1:?$usage}"
icons="${2:?$usage}"
built="${3:-}"
source="$(cd "$(dirname "$0")/../../.." && pwd)"
rm -rf "$work"
mkdir -p "$work"
builds=("$work/another/second")
first="${built:-$work/first}"
if [ -z "$built" ]; then builds=("$first" "${builds[@]}"); fi
for dir in "${builds[@]}"; do
  mkdir -p "$(dirname "$dir")"
  "$source/scripts/web-build" --icons "$icons" "$dir" >"$dir.log" 2>&1 || {
    cat "$dir.log" >&2
    echo "FAIL - the page did not build in $dir" >&2
    exit 1
  }
done
if diff -r "$first/site" "$work/another/second/site" >"$work/diff.log"; then
  echo "ok - two builds in different folders give the same site, byte for byte"
  rm -rf "$work"
else
  cat "$work/diff.log"
  echo "FAIL - the site differs between build folders (kept in $work)" >&2
  exit 1
fi
