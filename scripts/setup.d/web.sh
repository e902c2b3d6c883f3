#!/usr/bin/env bash
# The web page's npm packages, each folder's pinned by its package-lock.json,
# installed with install scripts off: src/backends/web's (mediabunny and
# esbuild, bundled into the page's video maker at build time) and the test's
# in tests/backends/web (playwright-core, which drives Debian's Chromium; no
# browser is ever downloaded: playwright-core has none).
set -euo pipefail
cd "$(dirname "$0")/../.."

# Whether every package of a folder's lock file is installed at its version.
installed() {
  node -e "
    const lock = require('./$1/package-lock.json');
    for (const [where, entry] of Object.entries(lock.packages)) {
      if (!where || entry.optional) continue;
      let have;
      try { have = require('./$1/' + where + '/package.json').version; } catch { process.exit(1); }
      if (have !== entry.version) process.exit(1);
    }"
}

# Building the page needs only its own packages; the tests need theirs too.
folders=(src/backends/web tests/backends/web)
if [ "${NEWYEAR_SETUP_SECTIONS:-all}" = "[show][web]" ]; then folders=(src/backends/web); fi

# A source package carries the page's packages in npm's cache format
# (scripts/package puts them there), so that it builds without network.
offline=()
cache="$PWD/build-setup/npm-cache"
if [ -d vendor/npm-cache ]; then
  offline=(--offline)
  cache="$PWD/vendor/npm-cache"
fi

missing=()
for dir in "${folders[@]}"; do
  installed "$dir" || missing+=("$dir")
done
if ((${#missing[@]} == 0)); then exit 0; fi

if ! command -v npm >/dev/null; then
  # Debian packages npm apart from nodejs (NodeSource's nodejs includes it).
  # shellcheck source=scripts/lib/apt.sh
  . scripts/lib/apt.sh
  install_missing npm
fi
for dir in "${missing[@]}"; do
  echo "setup: npm ci in $dir"
  # npm's download cache in the project too (not in ~/.npm), so that scripts/setup --remove takes it away.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$dir" --no-audit --no-fund --ignore-scripts \
    --cache "$cache" "${offline[@]}"
done
