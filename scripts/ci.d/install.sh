#!/usr/bin/env bash
# The installation: `cmake --install` of build/ (built by scripts/test) into a
# temporary root, listing every installed file, then desktop-file-validate,
# appstreamcli validate and the xscreensaver settings on what it installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
app_id="$(sed -n 's/^NEWYEAR_APP_ID:STRING=//p' build/CMakeCache.txt)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)"
video_dir="$(sed -n 's/^NEWYEAR_VIDEO_MODULE_INSTALL_DIR:INTERNAL=//p' build/CMakeCache.txt)"
NEWYEAR_APP_ID="$app_id" NEWYEAR_VERSION="$version" NEWYEAR_VIDEO_MODULE_INSTALL_DIR="$video_dir" \
  bash tests/install/install_test.sh all build
