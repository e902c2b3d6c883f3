#!/usr/bin/env bash
# The web page's test drives Debian's Chromium with the npm package
# playwright-core, pinned in tests/backends/web/package-lock.json. No browser
# is ever downloaded: playwright-core has none, and install scripts are off.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=tests/backends/web
want=$(node -p "require('./$dir/package-lock.json').packages['node_modules/playwright-core'].version")
have=$(node -p "try { require('./$dir/node_modules/playwright-core/package.json').version } catch { '' }")
if [ "$have" = "$want" ]; then exit 0; fi

if ! command -v npm >/dev/null; then
  # Debian packages npm apart from nodejs (NodeSource's nodejs includes it).
  # shellcheck source=scripts/lib/apt.sh
  . scripts/lib/apt.sh
  install_missing npm
fi
echo "setup: npm ci in $dir (playwright-core $want)"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$dir" --no-audit --no-fund --ignore-scripts
