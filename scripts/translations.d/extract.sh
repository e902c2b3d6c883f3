#!/usr/bin/env bash
# Writes the template of the programs' messages, every string given to
# Translate, TranslatePlural or ForTranslation in src/, to POT. The web page's
# own messages (in English and Russian) are page.js's kTexts, not gettext's, so
# src/backends/web/ is left out. Usage: extract.sh POT (run from anywhere)
set -euo pipefail
pot="$(realpath -m "${1:?usage: extract.sh POT}")"
cd "$(dirname "$0")/../.."
version="$(sed -n 's/^project(newyear-show VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
find src -name '*.cpp' -o -name '*.h' | grep -v '^src/backends/web/' | LC_ALL=C sort >"$pot.files"
xgettext --language=C++ --from-code=UTF-8 --boost --keyword= --keyword=Translate:1 --keyword=TranslatePlural:1,2 --keyword=ForTranslation:1 \
  --add-comments=Translators: --package-name=newyear-show --package-version="$version" \
  --msgid-bugs-address=maintainers@users.noreply.c-seed-508ee503.example --copyright-holder="the newyear-show developers" \
  --files-from="$pot.files" --output="$pot"
rm -f "$pot.files"
