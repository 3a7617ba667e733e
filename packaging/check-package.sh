#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it: its files, its
# dependencies, lintian (no error), the desktop entry (desktop-file-validate),
# that apt could install it here, and that the installed programs work on the
# demo backup set: the batch tool lists its patients, the viewer opens its
# window on it (under Xvfb) without an error box.
#   bash packaging/check-package.sh BUILD_DIR DEMO_DIR
set -euo pipefail
build="$1"
demo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/zedirezov_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || fail "no zedirezov_*.deb written"
echo "built $(basename "$deb") ($(du -h "$deb" | cut -f1))"

dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb cannot read the package"
dpkg-deb --contents "$deb" >"$work/contents"
for f in ./usr/bin/zedirezov ./usr/bin/zedirezov-batch ./usr/share/applications/zedirezov.desktop \
         ./usr/share/doc/zedirezov/copyright ./usr/share/doc/zedirezov/changelog.gz \
         ./usr/share/icons/hicolor/scalable/apps/zedirezov.svg \
         ./usr/share/man/man1/zedirezov-batch.1.gz ./usr/share/man/man1/zedirezov.1.gz; do
  grep -q " $f\$" "$work/contents" || fail "the package lacks $f"
done
depends="$(dpkg-deb --field "$deb" Depends)"
for d in libqt6widgets6 libqt6printsupport6 libtiff6 libzint qt6-qpa-plugins fonts-arphic-uming fonts-noto-cjk \
         fonts-arphic-ukai fonts-wqy-zenhei; do
  [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = zedirezov ] || fail "the package is not named zedirezov"

# Debian's own checks of a package: no error (warnings are printed, not failed on).
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh)"
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian finds errors in $(basename "$deb")"; }
grep -v '^running with root privileges' "$work/lintian.log" || true

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/zedirezov.desktop" || fail "invalid desktop entry"
zcat "$root/usr/share/man/man1/zedirezov-batch.1.gz" | grep -q '^\.B dicom' || fail "the man page lacks dicom"

# What apt would do with it on this machine: every dependency resolvable.
if command -v apt-get >/dev/null; then
  apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot install the package"; }
fi

rows="$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/zedirezov-batch" --backup-set "$demo" list | wc -l)"
[ "$rows" -gt 0 ] || fail "the installed zedirezov-batch lists no patient of the demo set"
echo "installed zedirezov-batch lists $rows patients"

# The installed viewer under Xvfb: its main window appears, no error box beside it.
cat >"$work/start.sh" <<'SCRIPT'
viewer="$1"; demo="$2"
QT_QPA_PLATFORM=xcb "$viewer" "$demo" >"$3" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { echo "the viewer ended"; exit 1; }
  xwininfo -root -tree | grep -q '"离线浏览"' && break
done
sleep 1
xwininfo -root -tree >"$3.windows"
kill "$pid"
grep -q '"离线浏览"' "$3.windows" || { echo "no main window"; exit 1; }
# The error box is a top-level window (with a class) titled by the program's name;
# the 1x1 client leader of that name has no class.
if grep -q '"zedirezov": ("' "$3.windows"; then echo "an error box opened"; exit 1; fi
SCRIPT
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/start.sh" "$root/usr/bin/zedirezov" "$demo" "$work/viewer.log" \
  || { cat "$work/viewer.log" "$work/viewer.log.windows" >&2 2>/dev/null; fail "the installed viewer did not start on $demo"; }
echo "installed viewer opened its window on $demo"
