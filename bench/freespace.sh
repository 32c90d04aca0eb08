#!/usr/bin/env bash
# Free-space extraction: `vellumar freespace -o FILE` of a 1 GiB FAT32 and a 1 GiB NTFS
# volume (random bytes under the file system, so the free clusters hold data) against dd bs=1M
# of as many bytes from the same image into the same folder; peer: The Sleuth Kit's blkls,
# which writes the same unallocated clusters. All from the page cache, none synced.
source "$(dirname "$0")/common.sh"

out=$BENCH_WORK/freespace.out
bench_volume() {
  local fs=$1 img=$2 start=$3
  cat "$img" >/dev/null
  local bytes
  bytes=$(blkls -o "$start" "$img" | wc -c)
  local mib=$(( bytes / 1048576 ))
  read -r t_dd _ < <(measure sh -c 'rm -f "$2" && dd if="$1" of="$2" bs=1M count="$3" status=none' _ "$img" "$out" "$mib")
  read -r t_fs _ < <(measure sh -c 'rm -f "$3" && "$1" -i "$2" --quiet freespace -o "$3"' _ "$VELLUMAR" "$img" "$out")
  read -r t_blkls _ < <(measure sh -c 'rm -f "$2" && blkls -o "$3" "$1" > "$2"' _ "$img" "$out" "$start")
  rm -f "$out"
  row "freespace" "freespace, $fs, $mib MiB free, $(python3 -c "print(f'{$mib / $t_fs:.0f}')") MiB/s" "$t_fs" "dd bs=1M" "$t_dd" "blkls" "$t_blkls"
}

fat=$BENCH_WORK/freespace-fat32.img
if [ ! -f "$fat" ]; then
  head -c 1G /dev/urandom >"$fat"
  mkfs.fat -F 32 -s 8 -n FREE "$fat" >/dev/null
  head -c 100M /dev/urandom >"$BENCH_WORK/freespace-file.bin"
  mcopy -i "$fat" "$BENCH_WORK/freespace-file.bin" ::file.bin
fi
bench_volume "FAT32" "$fat" 0

# NTFS in an MBR partition at sector 2048 (a bare NTFS image lists no volume).
ntfs=$BENCH_WORK/freespace-ntfs.img
if [ ! -f "$ntfs" ]; then
  head -c 1G /dev/urandom >"$ntfs.fs"
  mkntfs -F -Q -q -c 4096 -L FREE "$ntfs.fs" 2>/dev/null
  [ -f "$BENCH_WORK/freespace-file.bin" ] || head -c 100M /dev/urandom >"$BENCH_WORK/freespace-file.bin"
  ntfscp -q "$ntfs.fs" "$BENCH_WORK/freespace-file.bin" file.bin
  { head -c 1M /dev/zero; cat "$ntfs.fs"; } >"$ntfs"
  rm -f "$ntfs.fs"
  echo "start=2048, size=2097152, type=7" | sfdisk -q "$ntfs" 2>/dev/null
fi
bench_volume "NTFS" "$ntfs" 2048
rm -f "$BENCH_WORK/freespace-file.bin"
