#!/usr/bin/env bash
# Takes a screenshot of the viewer in a real window under Xvfb, with openbox
# for the title bar: scripts/screenshot.sh OUT.png [viewer arguments...]
# Needs xvfb, openbox, xdotool and imagemagick (not part of the build's packages).
#   scripts/screenshot.sh --preview-modes [FOLDER] takes docs/preview-*.png: the
#   report of the demo set's three-page patient 张伟 in each zoom mode (SHOT_SET as below).
#   scripts/screenshot.sh --main-window [FOLDER] takes docs/main-window.png: the
#   first patient of a search opened, with its still images. SHOT_SET names the
#   backup set to show (default: the build's demo set), e.g. a copy where a disc
#   would be mounted, so that the path field shows no build folder.
#   scripts/screenshot.sh --report-page [FOLDER] takes docs/report-a4p2.png: the
#   demo set's report of 李娜 as the batch export writes it (needs poppler-utils).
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
    SHOT_SCREEN=1440x900 SHOT_XDO="$open ${modes[$mode]} sleep 1" "$0" "$shot" "${SHOT_SET:-$build/demo}"
    convert "$shot" -trim +repage -colors 256 "PNG8:$docs/preview-$mode.png"
    rm -f "$shot"
  done
  exit 0
fi
if [ "${1:-}" = --main-window ]; then
  docs="${2:-$here/docs}"
  # Client coordinates of the reference size: "查询", the first row of the grid,
  # then the tab "静态图像" (the clips tab is chosen at start-up).
  shot="$(mktemp --suffix=.png)"
  SHOT_XDO="search --sync --name 离线浏览 windowactivate --sync sleep 0.5
    mousemove --window %1 155 287 click 1 sleep 1 mousemove --window %1 100 347 click --repeat 2 --delay 80 1
    sleep 2.5 mousemove --window %1 355 525 click 1 sleep 1" "$0" "$shot" "${SHOT_SET:-$build/demo}"
  convert "$shot" -trim +repage "$docs/main-window.png"
  rm -f "$shot"
  exit 0
fi
if [ "${1:-}" = --report-page ]; then
  docs="${2:-$here/docs}"
  tmp="$(mktemp -d)"
  QT_QPA_PLATFORM=offscreen "$build/src/batch/zedirezov-batch" --backup-set "$build/demo" \
    export --id 2 --format pdf --out "$tmp" >/dev/null
  pdftoppm -r 80 -png -singlefile "$tmp"/*.pdf "$tmp/page"
  mv "$tmp/page.png" "$docs/report-a4p2.png"
  rm -rf "$tmp"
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
