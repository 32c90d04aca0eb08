#!/usr/bin/env bash
# Recovery of large files: `vellumar recover /large` (6 files, 384 MiB) against dd of the same
# bytes of the image into the same destination folder; peer: cp from a read-only loop mount
# (the kernel's XFS), when loop devices can be used.
source "$(dirname "$0")/common.sh"

img=$BENCH_WORK/recover.img
if [ ! -f "$img" ]; then
  make_source_tree "$BENCH_WORK/recover-src" 384 6 0 0
  write_proto "$BENCH_WORK/recover-src" "$BENCH_WORK/recover.proto"
  make_volume "$img" 1G "$BENCH_WORK/recover.proto"
  rm -rf "$BENCH_WORK/recover-src"
fi
cat "$img" >/dev/null
dest=$BENCH_WORK/recover-out

# The data of /large lies in one run from its first file's first block (protofile allocation).
bs=$(xfs_db -r -c 'sb 0' -c 'p blocksize' "$img" | awk '{print $3}')
first=$(xfs_db -r -c 'path /large/file-000.bin' -c 'bmap' "$img" | awk 'NR == 1 {print $5}')
bytes=$((384 * 1048576))

read -r t_dd _ < <(measure sh -c 'rm -rf "$1" && mkdir "$1" && dd if="$2" of="$1/copy" bs=4M iflag=skip_bytes,count_bytes skip="$3" count="$4" status=none' \
  _ "$dest" "$img" $((first * bs)) "$bytes")
t_rec_out=$(measure sh -c 'rm -rf "$1" && mkdir "$1" && exec "$2" -i "$3" recover /large -o "$1"' _ "$dest" "$VELLUMAR" "$img")
read -r t_rec _ <<<"$t_rec_out"
peer=()
mnt=$BENCH_WORK/mnt
mkdir -p "$mnt"
if mount -o ro,loop "$img" "$mnt" 2>/dev/null; then
  t_cp_out=$(measure sh -c 'rm -rf "$1" && mkdir "$1" && cp -r "$2" "$1/"' _ "$dest" "$mnt/large")
read -r t_cp _ <<<"$t_cp_out"
  umount "$mnt"
  peer=("cp from loop mount" "$t_cp")
fi
rm -rf "$dest"
row "recover" "recover /large, 384 MiB, $(python3 -c "print(f'{384 / $t_rec:.0f}')") MiB/s" "$t_rec" "dd" "$t_dd" "${peer[@]}"
