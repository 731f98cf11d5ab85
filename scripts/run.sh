#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the system's main job under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
echo "run: built into ${ORLITH_BUILD_DIR:-$here/build}/bin; the agent service, the user application"
echo "run: and the local test realm are not built yet, so there is nothing to start."
