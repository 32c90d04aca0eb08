#!/usr/bin/env bash
# Starts the workstation's windows under Xvfb on the sample disk and saves screenshots (disk
# list, an opened XFS volume, its largest folder sorted at its last row, a progress dialog,
# the destination dialog; the scan-kind dialog and a FAT volume after the deleted-files scan,
# on a FAT fixture; the lost-partition search's dialogs and the volumes it found, the region
# dialog and the file-system choice, on the search fixture with its table zeroed; the preview
# pane with a photo and with hex, and a search; the main window in English and in Chinese; the
# disk map over all of these, the GPT sample and a table whose entries overlap and reach past
# the disk's end) as PNG files into BUILD/screenshots. BUILD defaults to build/release.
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
# The preview volume: a photo (cjpeg of a drawn landscape), a text file and a binary file.
preview="$build/screenshots/preview.img"
files=$(mktemp -d)
python3 "$root/scripts/preview-files.py" "$files"
cjpeg -quality 90 "$files/photo.ppm" >"$files/photo.jpg"
printf 'image\n0 0\nd--755 0 0\n photo.jpg ---644 0 0 %s\n notes.txt ---644 0 0 %s\n data.bin ---644 0 0 %s\n$\n' \
  "$files/photo.jpg" "$files/notes.txt" "$files/data.bin" >"$files/proto"
rm -f "$preview"
truncate -s 64M "$preview"
TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1 mkfs.xfs -q -f -p "$files/proto" "$preview"
rm -rf "$files"
# For the disk map: an MBR whose first two entries overlap and whose third reaches past the end.
broken="$build/screenshots/broken-table.img"
rm -f "$broken"
truncate -s 8M "$broken"
entry() { printf "\\x00\\x00\\x00\\x00\\x$1\\x00\\x00\\x00$2$3"; }
{ entry 83 '\x00\x08\x00\x00' '\x00\x20\x00\x00'; entry 07 '\x00\x18\x00\x00' '\x00\x10\x00\x00'
  entry 0c '\x00\x30\x00\x00' '\x00\x20\x00\x00'; } | dd of="$broken" bs=1 seek=446 conv=notrunc status=none
printf '\x55\xaa' | dd of="$broken" bs=1 seek=510 conv=notrunc status=none
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/gui_screenshots" "$build/samples/sample.img" "$build/screenshots" \
  "$fat" "$search" "$preview" "$build/samples/sample-gpt.img" "$broken"
rm -f "$fat" "$search" "$preview" "$broken"
