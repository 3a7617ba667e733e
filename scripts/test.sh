#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through ctest.
# Arguments go to ctest: bash scripts/test.sh -LE network leaves out the test
# that installs mdb-reader from the npm registry; by default every label runs.
# With CI set (CI sets CI=true), tests fail instead of skipping where the shared
# real files (../shared/fixtures) are missing. BUILD_DIR names the build folder
# (default build/); ZEDIREZOV_CMAKE_ARGS adds configuration options, e.g.
# ZEDIREZOV_CMAKE_ARGS=-DZEDIREZOV_SANITIZE=ON for the sanitizer build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${CI:-}" in
  "" | 0 | false | False | FALSE) require_fixtures=OFF ;;
  *) require_fixtures=ON ;;
esac
bash "$here/scripts/install-deps.sh"
# shellcheck disable=SC2086 # the options are words on purpose
bash "$here/scripts/build.sh" -DZEDIREZOV_REQUIRE_FIXTURES="$require_fixtures" ${ZEDIREZOV_CMAKE_ARGS:-}
build="${BUILD_DIR:-$here/build}"
export XDG_RUNTIME_DIR="$build/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
