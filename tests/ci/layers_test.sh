#!/usr/bin/env bash
# scripts/ci.d/layers.sh on a small tree with one include of each kind it
# must refuse, and on one it must accept.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/ci.d/layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
fail() { echo "layers_test: $*" >&2; exit 1; }

mkdir -p "$tree"/{number,machine,core/scene,core/show,export,backends/web,backends/desktop}
printf '#include "number/Random.h"\n' >"$tree/machine/Platform.h"
printf '#include <cstdint>\n' >"$tree/number/Random.h"
printf '#include "machine/Platform.h"\n#include "Palette.h"\n' >"$tree/core/scene/Scene.h"
touch "$tree/core/scene/Palette.h" "$tree/backends/desktop/Sdl.h" "$tree/backends/web/WebShow.h"
printf '#include "core/scene/Scene.h"\n' >"$tree/core/show/Program.h"
printf '#include "core/show/Program.h"\n#include "WebShow.h"\n' >"$tree/backends/web/WebShow.cpp"
bash "$script" "$tree" >/dev/null 2>&1 || fail "a tree whose includes all point down was refused"

printf '#include "machine/Platform.h"\n\n#include "core/show/Program.h"\n' >"$tree/core/scene/Scene.h"
printf '#include "WebShow.h"\n#include "../desktop/Sdl.h"\n#include "export/Missing.h"\n' >"$tree/backends/web/WebShow.cpp"
mkdir -p "$tree/tools" && touch "$tree/tools/Stray.h"
status=0
out=$(bash "$script" "$tree" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
for want in "core/scene/Scene.h:3: includes core/show/Program.h" \
            "backends/web/WebShow.cpp:2: includes backends/desktop/Sdl.h" \
            "backends/web/WebShow.cpp:3: includes \"export/Missing.h\"" \
            "tools/Stray.h: lies in no layer"; do
  grep -qF "$tree/$want" <<<"$out" || fail "not reported: $want"$'\n'"$out"
done
[ "$(grep -c . <<<"$out")" -eq 4 ] || fail "more than the four faults reported:"$'\n'"$out"
echo "layers_test: passed"
