#!/usr/bin/env bash
# Static analysis of the project's own code, warnings as errors:
#   clang-tidy with the committed .clang-tidy on every source of src/, tests/
#   and bench/ in compile_commands.json (headers of those folders included);
#   cppcheck on src/, with the committed suppressions;
#   clang-format: every C++ file git tracks in src/, tests/, bench/ and tools/
#   is as the committed .clang-format lays it out.
# clang-tidy's results are kept by what decides them (scripts/lib/clang-tidy-cached),
# so that a file analysed before with the same headers, flags and checks is not analysed again.
# Configures build-lint/ for the compilation database; builds only the generated sources.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-lint
jobs="$(nproc)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Sources the build generates (the window icon) must exist for the analysers to read them.
cmake --build "$dir" --target newyear_generated_sources >/dev/null

echo "=== lint: clang-tidy"
run-clang-tidy -p "$dir" -quiet -j "$jobs" -clang-tidy-binary "$PWD/scripts/lib/clang-tidy-cached" \
  "$PWD/(src|tests|bench)/"
# Results not used for a month belong to trees long gone.
find "${XDG_CACHE_HOME:-$HOME/.cache}/newyear-show/clang-tidy" -name '*.json' -mtime +30 -delete 2>/dev/null || true

echo "=== lint: cppcheck"
cppcheck --project="$dir/compile_commands.json" --file-filter='src/*' \
  --enable=warning,style,performance,portability --std=c++20 \
  --inline-suppr --suppressions-list=scripts/cppcheck-suppressions.txt \
  --error-exitcode=1 -j "$jobs" --quiet \
  --template='{file}:{line}: {severity}: {message} [{id}]'
echo "=== lint: clang-format"
git ls-files -z 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h' |
  xargs -0 clang-format --dry-run --Werror
echo "lint: clang-tidy, cppcheck and clang-format found nothing"
