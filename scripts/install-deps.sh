#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the fonts need.
# Idempotent: packages already installed are skipped. As root it runs apt-get;
# otherwise it prints the apt-get line to run.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config file
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
  libglib2.0-dev libfontconfig-dev mdbtools mdbtools-dev
  fonts-wqy-zenhei fonts-liberation2 fonts-nanum fonts-arphic-uming fonts-arphic-ukai fonts-noto-cjk
  xvfb xauth poppler-utils cups printer-driver-cups-pdf xdg-utils
  libtiff-dev libtiff-tools libreoffice-writer-nogui chromium firefox-esr nodejs mupdf-tools
  pandoc unrtf abiword
  libzint-dev zbar-tools
  libdcmtk-dev dcmtk dicom3tools orthanc
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg xorriso fuseiso
  util-linux passwd time mtools dosfstools fusefat
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils x11-utils python3 lintian clang-format
  openbox
)

# puppeteer-core, by which tst_htmlprint has Firefox print (npm comes with nodejs, or as
# Debian's npm where nodejs is Debian's own).
print_tools() {
  if command -v npm >/dev/null; then
    npm ci --prefix "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/report/print" --no-audit --no-fund >/dev/null
  else
    echo "install-deps: npm is missing: install Debian's npm, then run this again"
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  print_tools
  exit 0
fi

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root:"
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive $line"
  exit 1
fi
apt-get update -q
DEBIAN_FRONTEND=noninteractive $line
print_tools
