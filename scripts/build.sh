#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR). Arguments go to
# the configuration: bash scripts/build.sh -DZEDIREZOV_BUILD_TESTS=OFF
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
