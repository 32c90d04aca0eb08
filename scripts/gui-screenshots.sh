#!/usr/bin/env bash
# Starts the workstation's windows under Xvfb on the sample disk and saves screenshots (disk
# list, an opened XFS volume, its largest folder sorted at its last row, a progress dialog,
# the destination dialog; the scan-kind dialog and a FAT volume after the deleted-files scan,
# on a FAT fixture; the lost-partition search's dialogs and the volumes it found, the region
# dialog and the file-system choice, on the search fixture with its table zeroed; the main window
# in English and in Chinese) as PNG files into BUILD/screenshots. BUILD defaults to build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
ninja -C "$build" gui_screenshots sample_images >/dev/null
export LC_ALL=C.UTF-8
mkdir -p "$build/screenshots"
fat="$build/screenshots/fat32-s1.img"
xz -dc "$root/tests/fixtures/fat/fat32-s1.img.xz" >"$fat"
search="$build/screenshots/search-mbr.img"
xz -dc "$root/tests/fixtures/search/search-mbr.img.xz" >"$search"
# The MBR and the extended boot records in front of the logical volumes.
for sector in 0 32130 112455 192780 273105; do
  dd if=/dev/zero of="$search" bs=512 seek="$sector" count=1 conv=notrunc status=none
done
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/gui_screenshots" "$build/samples/sample.img" "$build/screenshots" \
  "$fat" "$search"
rm -f "$fat" "$search"
