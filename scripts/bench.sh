#!/usr/bin/env bash
# Sets up the machine, builds the benchmarks and runs them under Wine (one session).
# Arguments go to the IPC benchmark (round trips per measurement).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${ORLITH_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" VtCoreIpcBench
. "$here/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start "$build"
wine "$build/bin/VtCoreIpcBench.exe" "$@"
