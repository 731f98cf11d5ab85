#!/usr/bin/env bash
# Runs ctest (with the given arguments) inside one Xvfb and one primed Wine session.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${ORLITH_BUILD_DIR:-$here/build}"
. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start "$build"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
