#!/usr/bin/env bash
# Every in-page anchor and relative link of the Markdown files git tracks
# resolves (scripts/check-links; tests/ci/links_test.sh tests its rules).
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 scripts/check-links
