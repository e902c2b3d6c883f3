#!/usr/bin/env bash
# Copies the files git tracks in this checkout, as they are now in the
# working tree, into DEST; a tracked file deleted from the tree is left out,
# and so is every file git does not track.
# Usage: scripts/lib/tracked-copy.sh DEST   (run from anywhere in the checkout)
set -euo pipefail
dest="${1:?usage: tracked-copy.sh DEST}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
cd "$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
git ls-files -z --cached |
  while IFS= read -r -d '' f; do
    if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
  done |
  tar --null --no-recursion -T - -cf - | tar -xf - -C "$dest"
