#!/usr/bin/env bash
# Makes the sample disk images with the real tools of each format, without root, into the
# folder given (default: the current folder):
#
#   sample.img      80 MiB MBR disk (sparse)
#                     1  primary   FAT32 "VELLUMARFAT"  sectors   2048 +  73728  files by mtools
#                     2  extended                       sectors  75776 +  55296
#                     5  logical   XFS "vellumarxfs"    sectors  77824 +  53248  files by mkfs.xfs -p
#                     3  primary   NTFS "VellumarNTFS"  sectors 131072 +  20480  files by ntfscp
#   sample-gpt.img  48 MiB GPT disk with named entries and a gap in the entry numbers
#                     1  "EFI system"    EF00  FAT16 "VELLUMARESP"
#                     2  "vellumar data" 8300  XFS "gptxfs" (Linux filesystem type)
#                     4  "archive"       0700  NTFS "GptArchive"
#   sample.json     the files put into each volume (by its table entry number and first
#                   sector): path, type, size, SHA-256
#
# File contents are deterministic, so the checksums are the same on every run.
set -euo pipefail

out=$(realpath -m "${1:-.}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
# mkfs.xfs refuses volumes under 300 MB unless it believes it runs under its test suite.
export TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1

# ---- contents ---------------------------------------------------------------------------------
gen() {  # file, bytes, seed: deterministic text that does not compress to nothing
  mkdir -p "$(dirname "$1")"
  local lines=$(($2 / 6 + 1))
  { shuf -i 1-9999999 -n "$lines" --random-source=<(yes "$3") || true; } | head -c "$2" >"$1"
}
text() {  # file, text
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >"$1"
}

fat=$work/fat
text "$fat/readme.txt" "Vellumar sample disk: FAT32 volume."
text "$fat/docs/report 2025.txt" "A long file name with a space."
text "$fat/docs/Überblick.txt" "A long file name outside ASCII."
gen "$fat/docs/deep/a/b/c.bin" 5000 fat-deep
gen "$fat/data/random.bin" 1048576 fat-random
: >"$fat/empty.txt"

xfs=$work/xfs
text "$xfs/hello.txt" "Vellumar sample disk: XFS volume."
gen "$xfs/photos/img_0001.raw" 307200 xfs-photo
gen "$xfs/photos/2024/summer.dat" 12345 xfs-summer
gen "$xfs/big.bin" 3145728 xfs-big
text "$xfs/names/日本語.txt" "A UTF-8 name."
: >"$xfs/empty"

ntfs=$work/ntfs
text "$ntfs/notes.txt" "Vellumar sample disk: NTFS volume."
gen "$ntfs/archive.bin" 2097152 ntfs-archive
text "$ntfs/Ünïcode.txt" "A name outside ASCII."

esp=$work/esp
text "$esp/EFI/BOOT/readme.txt" "GPT sample: EFI system partition."
gptxfs=$work/gptxfs
gen "$gptxfs/data/records.bin" 700000 gpt-records
text "$gptxfs/info.txt" "GPT sample: XFS in a Linux filesystem entry."
gptntfs=$work/gptntfs
gen "$gptntfs/backup.bin" 500000 gpt-backup

# ---- file systems -------------------------------------------------------------------------------
fs_image() {  # file, MiB
  rm -f "$1"
  truncate -s "$2M" "$1"
}

fat_volume() {  # image, MiB, FAT bits, sectors per cluster, label, hidden sectors, tree
  fs_image "$1" "$2"
  mkfs.vfat -F "$3" -s "$4" -n "$5" -h "$6" "$1" >/dev/null
  (cd "$7" && for item in *; do mcopy -s -i "$1" "$item" ::/; done)
}

# mkfs.xfs protofile: a directory block per folder, ended by "$".
proto_dir() {  # folder, indent
  local entry name
  for entry in "$1"/*; do
    [ -e "$entry" ] || continue
    name=$(basename "$entry")
    if [ -d "$entry" ]; then
      printf '%s%s d--755 0 0\n' "$2" "$name"
      proto_dir "$entry" "$2 "
      printf '%s$\n' "$2"
    else
      printf '%s%s ---644 0 0 %s\n' "$2" "$name" "$entry"
    fi
  done
}
xfs_volume() {  # image, MiB, label, tree, symbolic link name (or ""), link target
  fs_image "$1" "$2"
  {
    echo "/dev/null"
    echo "0 0"
    echo "d--755 0 0"
    proto_dir "$4" " "
    [ -n "$5" ] && printf ' %s l--777 0 0 %s\n' "$5" "$6"
    echo '$'
  } >"$work/proto.txt"
  mkfs.xfs -q -f -L "$3" -p "$work/proto.txt" "$1"
}

ntfs_volume() {  # image, MiB, label, start sector, tree (files in its top folder only)
  fs_image "$1" "$2"
  # mkntfs warns that a file is no block device even with -q.
  mkntfs -F -Q -q -s 512 -L "$3" -p "$4" -H 255 -S 63 "$1" 2>/dev/null
  local f
  for f in "$5"/*; do ntfscp -q "$1" "$f" "/$(basename "$f")"; done
}

# ---- disks --------------------------------------------------------------------------------------
place() {  # disk, start sector, volume image
  dd if="$3" of="$1" bs=1M seek=$(($2 * 512)) oflag=seek_bytes conv=notrunc,sparse status=none
}

disk=$work/sample.img
fs_image "$disk" 80
sfdisk -q "$disk" <<PARTS
label: dos
unit: sectors
${disk}1 : start=2048, size=73728, type=c
${disk}2 : start=75776, size=55296, type=5
${disk}3 : start=131072, size=20480, type=7
${disk}5 : start=77824, size=53248, type=83
PARTS
fat_volume "$work/p1.img" 36 32 1 VELLUMARFAT 2048 "$fat"
xfs_volume "$work/p5.img" 26 vellumarxfs "$xfs" link-to-hello hello.txt
ntfs_volume "$work/p3.img" 10 VellumarNTFS 131072 "$ntfs"
place "$disk" 2048 "$work/p1.img"
place "$disk" 77824 "$work/p5.img"
place "$disk" 131072 "$work/p3.img"

gpt=$work/sample-gpt.img
fs_image "$gpt" 48
sgdisk -n 1:2048:+8M -t 1:ef00 -c "1:EFI system" \
  -n 2:18432:+20M -t 2:8300 -c "2:vellumar data" \
  -n 4:63488:+10M -t 4:0700 -c 4:archive "$gpt" >/dev/null
fat_volume "$work/g1.img" 8 16 2 VELLUMARESP 2048 "$esp"
xfs_volume "$work/g2.img" 20 gptxfs "$gptxfs" "" ""
ntfs_volume "$work/g4.img" 10 GptArchive 63488 "$gptntfs"
place "$gpt" 2048 "$work/g1.img"
place "$gpt" 18432 "$work/g2.img"
place "$gpt" 63488 "$work/g4.img"

# ---- manifest -----------------------------------------------------------------------------------
entries() {  # tree: one JSON object per folder and file, sorted by path
  local root=$1 p rel first=1
  while IFS= read -r -d '' p; do
    rel=${p#"$root"}
    [ -n "$rel" ] || continue
    [ $first -eq 1 ] || printf ',\n'
    first=0
    if [ -d "$p" ]; then
      printf '     {"path": "%s", "type": "folder"}' "$rel"
    else
      printf '     {"path": "%s", "type": "file", "size": %d, "sha256": "%s"}' "$rel" "$(stat -c %s "$p")" \
        "$(sha256sum <"$p" | cut -d' ' -f1)"
    fi
  done < <(find "$root" -print0 | sort -z)
}
volume() {  # table entry number, file system, start sector, tree, extra entry or ""
  printf '   {"entry": %d, "fs": "%s", "startSector": %d, "entries": [\n' "$1" "$2" "$3"
  entries "$4"
  [ -n "$5" ] && printf ',\n     %s' "$5"
  printf '\n   ]}'
}
{
  printf '{\n "disks": [\n'
  printf '  {"image": "sample.img", "label": "dos", "volumes": [\n'
  volume 1 FAT32 2048 "$fat" ""
  printf ',\n'
  volume 5 "SGI XFS" 77824 "$xfs" '{"path": "/link-to-hello", "type": "symlink", "target": "hello.txt"}'
  printf ',\n'
  volume 3 NTFS 131072 "$ntfs" ""
  printf '\n  ]},\n'
  printf '  {"image": "sample-gpt.img", "label": "gpt", "volumes": [\n'
  volume 1 FAT16 2048 "$esp" ""
  printf ',\n'
  volume 2 "SGI XFS" 18432 "$gptxfs" ""
  printf ',\n'
  volume 4 NTFS 63488 "$gptntfs" ""
  printf '\n  ]}\n ]\n}\n'
} >"$work/sample.json"

mv "$disk" "$gpt" "$work/sample.json" "$out/"
