#!/usr/bin/env bash
# The tests of the project's own code built with AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-asan/). Any report stops the program
# that made it, so a finding fails its test. Left to scripts/test, which runs
# them once: the checks of files and documents (labels docs, install, source)
# and the page in the browser (browser; its WebAssembly is no native code). Debug keeps the index checks of the scene's arrays; -O1 keeps
# the run to a few minutes. Warnings are not errors here: the main build holds
# that line, and GCC's flow warnings give false alarms on sanitized code (it
# takes std::regex's std::function members for uninitialised).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-asan
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

launcher=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER+set}" ] && command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  # A debug build's objects would name the folder they were compiled in, and
  # ccache then keeps them apart by folder: another checkout would compile
  # all again. The folder is left out (a cached object may name another one).
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
fi
cmake -S . -B "$dir" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DNEWYEAR_WERROR=OFF -DNEWYEAR_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -Wno-maybe-uninitialized $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize"
cmake --build "$dir" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
once='^(browser|docs|install|source|windows)$'
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -LE "$once|^window$"
# The window tests keep time against the 18.2 Hz tick; instrumented programs are
# several times slower, so they run after the rest, not beside the whole suite.
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -L '^window$' -LE "$once"
echo "sanitizers: every test passed under AddressSanitizer and UndefinedBehaviorSanitizer"
