# shellcheck shell=bash
# Sourced by scripts/show and scripts/install; run from the project's folder.
# Installs what building and running the programs needs (only what is
# missing) and builds build-show/: the programs and everything their install
# puts beside them (video module, message catalogues), without the tests.
build_show() {
  bash scripts/setup --show
  echo "${0##*/}: building newyear-show and newyear-render in build-show/"
  cmake -S . -B build-show -DCMAKE_BUILD_TYPE=Release -DNEWYEAR_WERROR=OFF -DNEWYEAR_BUILD_TESTS=OFF \
    -DNEWYEAR_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-show -j "$(nproc)"
}
