#!/usr/bin/env bash
# Installs what is needed, builds, and starts the viewer on the demo backup set.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build="${BUILD_DIR:-$here/build}"
exec "$build/src/app/zedirezov" "$build/demo" "$@"
