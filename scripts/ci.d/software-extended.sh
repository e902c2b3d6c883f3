#!/usr/bin/env bash
# The software extended-precision variant: build it, run its whole test suite
# (which includes its frame-for-frame comparison with the native renderer),
# then check that both builds present the very same frames over twenty show
# cycles. Runs after scripts/test, which builds the native variant into build/.
set -euo pipefail
cd "$(dirname "$0")/../.."

native=build/bin/newyear-render
software=build-software/bin/newyear-render
frames=4680  # twenty show cycles of 234 frames
frame_bytes=64000

[ -x "$native" ] || bash scripts/build build
if ! grep -q '^NEWYEAR_USE_SOFTWARE_EXTENDED:INTERNAL=OFF$' build/CMakeCache.txt; then
  echo "software-extended: build/ does not use the native extended type" >&2
  exit 1
fi

bash scripts/build build-software -DNEWYEAR_SOFTWARE_EXTENDED=ON -DNEWYEAR_NATIVE_RENDER="$PWD/$native"
if ! grep -q '^NEWYEAR_USE_SOFTWARE_EXTENDED:INTERNAL=ON$' build-software/CMakeCache.txt; then
  echo "software-extended: build-software/ does not use the software extended type" >&2
  exit 1
fi
ctest --test-dir build-software --output-on-failure -j "$(nproc)"

# Byte for byte, streamed: no frame files are kept. The defined show, and the
# greetings of other years, whose digits are computed at start-up.
for year in 2000 2026 2027 1970 1111 1234 5678 9012; do
  if difference=$(cmp <("$native" --year "$year" --frames "$frames" --raw -) \
    <("$software" --year "$year" --frames "$frames" --raw -) 2>&1); then
    echo "software-extended: $frames frames of $year identical to the native build"
  else
    echo "software-extended: frames of $year differ: $difference" >&2
    offset=$(sed -n 's/.*differ: byte \([0-9]*\).*/\1/p' <<<"$difference")
    if [ -n "$offset" ]; then
      echo "software-extended: first different frame $(((offset - 1) / frame_bytes + 1))" >&2
    fi
    exit 1
  fi
done
