#!/usr/bin/env bash
# Configures and builds (cross) into build/: everything, or the targets named as arguments.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${ORLITH_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "$@"
else
  cmake --build "$build" -j"$(nproc)"
fi
