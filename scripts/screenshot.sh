#!/usr/bin/env bash
# Takes a screenshot of the viewer in a real window under Xvfb, with openbox
# for the title bar: scripts/screenshot.sh OUT.png [viewer arguments...]
# Needs xvfb, openbox, xdotool and imagemagick (not part of the build's packages).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"; shift
build="${BUILD_DIR:-$here/build}"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x700x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $viewer $wm $xvfb 2>/dev/null || true' EXIT
sleep 0.5
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/src/app/zedirezov" "$@" &
viewer=$!
sleep "${SHOT_DELAY:-2}"
# SHOT_XDO: xdotool commands to run first, e.g. "key alt+s sleep 1".
if [ -n "${SHOT_XDO:-}" ]; then
  DISPLAY="$display" xdotool $SHOT_XDO || true
  sleep 1
fi
DISPLAY="$display" import -window root "$out"
echo "wrote $out"
