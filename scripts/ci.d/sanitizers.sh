#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (into build-asan/). Any report stops the program that made it, so a finding
# fails its test. Debug keeps the index checks of the scene's arrays; -O1 keeps
# the run to a few minutes. Warnings are not errors here: the main build holds
# that line, and GCC's flow warnings give false alarms on sanitized code (it
# takes std::regex's std::function members for uninitialised).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-asan
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DNEWYEAR_WERROR=OFF -DNEWYEAR_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -Wno-maybe-uninitialized $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize"
cmake --build "$dir" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ -f scripts/lsan.supp ]; then
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
fi
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -LE xvfb
# The window tests keep time against the 18.2 Hz tick; instrumented programs are
# several times slower, so they run a few at a time, not beside the whole suite.
ctest --test-dir "$dir" --output-on-failure -j 4 -L xvfb
echo "sanitizers: every test passed under AddressSanitizer and UndefinedBehaviorSanitizer"
