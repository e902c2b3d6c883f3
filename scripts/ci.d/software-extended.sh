#!/usr/bin/env bash
# The software extended-precision variant: build it, run the tests of what
# the number type reaches (the unit tests, the frames, the command lines and
# the videos, with the software build's frame-for-frame comparison with the
# native renderer; the window, the page, the documents and the installation
# are the same code in both builds, tested once by scripts/test, and so are
# the benchmarks), then check that both builds present the very same frames
# over twenty show cycles. Runs after scripts/test, which builds the native variant into build/.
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

bash scripts/build build-software -DNEWYEAR_SOFTWARE_EXTENDED=ON -DNEWYEAR_NATIVE_RENDER="$PWD/$native" \
  -DNEWYEAR_BUILD_BENCHMARKS=OFF
if ! grep -q '^NEWYEAR_USE_SOFTWARE_EXTENDED:INTERNAL=ON$' build-software/CMakeCache.txt; then
  echo "software-extended: build-software/ does not use the software extended type" >&2
  exit 1
fi
ctest --test-dir build-software --output-on-failure -j "$(nproc)" -LE '^(browser|docs|install|source|window|windows)$'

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
