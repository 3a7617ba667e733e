#!/usr/bin/env bash
# Takes a screenshot of the viewer in a real window under Xvfb, with openbox
# for the title bar: scripts/screenshot.sh OUT.png [viewer arguments...]
# Needs xvfb, openbox, xdotool and imagemagick (not part of the build's packages).
#   scripts/screenshot.sh --preview-modes [FOLDER] takes docs/preview-*.png: the
#   report of the demo set's three-page patient 张伟 in each zoom mode.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
if [ "${1:-}" = --preview-modes ]; then
  docs="${2:-$here/docs}"
  # Client coordinates of the reference layout: "报告", "查询", the third row of
  # the grid, then the toolbar's "缩小", "放大", "整页显示", "页面宽度", "多页显示".
  open="search --sync --name 离线浏览 windowactivate --sync windowsize %1 1400 860 sleep 0.5
        mousemove --window %1 62 232 click 1 sleep 0.3 mousemove --window %1 155 287 click 1 sleep 1
        mousemove --window %1 100 390 click --repeat 2 --delay 80 1 sleep 2.5"
  out1="mousemove --window %1 337 19 click 1 sleep 0.2"
  in1="mousemove --window %1 392 19 click 1 sleep 0.2"
  declare -A modes=(
    [manual]="$in1 $in1 $in1 $in1 $in1"
    [wholepage]="mousemove --window %1 525 19 click 1"
    [pagewidth]="mousemove --window %1 610 19 click 1"
    [manypages]="$out1 $out1 $out1 $out1 $out1 $out1 mousemove --window %1 695 19 click 1"
  )
  for mode in "${!modes[@]}"; do
    shot="$(mktemp --suffix=.png)"
    SHOT_SCREEN=1440x900 SHOT_XDO="$open ${modes[$mode]} sleep 1" "$0" "$shot" "$build/demo"
    convert "$shot" -trim +repage -colors 256 "PNG8:$docs/preview-$mode.png"
    rm -f "$shot"
  done
  exit 0
fi
out="$1"; shift
display=":$((90 + RANDOM % 100))"
# SHOT_SCREEN: the screen's size, 1024x700 unless given.
Xvfb "$display" -screen 0 "${SHOT_SCREEN:-1024x700}x24" >/dev/null 2>&1 &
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
