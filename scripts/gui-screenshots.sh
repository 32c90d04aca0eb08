#!/usr/bin/env bash
# Starts the workstation's windows under Xvfb on the sample disk and saves screenshots (disk
# list, an opened XFS volume, its largest folder sorted at its last row, a progress dialog,
# the destination dialog; the scan-kind dialog and a FAT volume after the deleted-files scan,
# on a FAT fixture; the lost-partition search's dialogs and the volumes it found, the region
# dialog and the file-system choice, on the search fixture with its table zeroed; the disk map
# over all of these, the GPT sample and a table whose entries overlap and reach past the disk's
# end) as PNG files into BUILD/screenshots. BUILD defaults to build/release.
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
# For the disk map: an MBR whose first two entries overlap and whose third reaches past the end.
broken="$build/screenshots/broken-table.img"
rm -f "$broken"
truncate -s 8M "$broken"
entry() { printf "\\x00\\x00\\x00\\x00\\x$1\\x00\\x00\\x00$2$3"; }
{ entry 83 '\x00\x08\x00\x00' '\x00\x20\x00\x00'; entry 07 '\x00\x18\x00\x00' '\x00\x10\x00\x00'
  entry 0c '\x00\x30\x00\x00' '\x00\x20\x00\x00'; } | dd of="$broken" bs=1 seek=446 conv=notrunc status=none
printf '\x55\xaa' | dd of="$broken" bs=1 seek=510 conv=notrunc status=none
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/gui_screenshots" "$build/samples/sample.img" "$build/screenshots" \
  "$fat" "$search" "$build/samples/sample-gpt.img" "$broken"
rm -f "$fat" "$search" "$broken"
