#!/usr/bin/env bash
# NTFS: a volume of 1,000,000 files (1,000 folders of 1,000 tiny files) and a volume of one
# 256 MiB file, made by mkntfs and filled through the ntfs-3g mount (needs root and /dev/fuse;
# skipped without). Tree building: `vellumar ls -r` (the MFT through its runs) against cat of the image
# and the peer `fls -r`; the sweep: `vellumar stats --scan mft` against cat of the image; the
# recovery of the large file against dd of its bytes and the peer icat (its copy checked
# against icat's by SHA-256).
source "$(dirname "$0")/common.sh"

files=${NTFS_BENCH_FILES:-1000000}
img=$BENCH_WORK/ntfs-million.img
if ! command -v ntfs-3g >/dev/null || ! command -v fls >/dev/null || [ ! -e /dev/fuse ] || [ "$(id -u)" != 0 ]; then
  echo "ntfs: skipped (needs root, /dev/fuse, ntfs-3g and sleuthkit)"
  exit 0
fi
large=$BENCH_WORK/ntfs-large.img
mnt=$BENCH_WORK/ntfs-mnt
mkdir -p "$mnt"
if [ ! -f "$large" ]; then
  truncate -s 400M "$large"
  mkntfs -F -Q -q "$large" >/dev/null 2>&1
  ntfs-3g -o big_writes "$large" "$mnt"
  head -c $((256 * 1048576)) /dev/urandom >"$mnt/large.bin"
  umount "$mnt"
fi
if [ ! -f "$img" ]; then
  truncate -s 4G "$img"
  mkntfs -F -Q -q "$img" >/dev/null 2>&1
  ntfs-3g -o big_writes "$img" "$mnt"
  python3 - "$mnt" "$files" <<'PY'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
for d in range(files // 1000):
    os.mkdir(f"{root}/d{d:04d}")
    for e in range(1000):
        with open(f"{root}/d{d:04d}/f{e:04d}.txt", "w") as f:
            f.write(f"{d} {e}\n")
PY
  umount "$mnt"
fi
cat "$img" "$large" >/dev/null
# A bare volume made on a file has no partition entry: a region over the whole image.
region() { echo "0:$(( $(stat -c %s "$1") / 512 )):ntfs"; }
vol=(-i "$img" --region "$(region "$img")")

read -r t_cat _ < <(measure cat "$img")
read -r t_open _ < <(measure "$VELLUMAR" "${vol[@]}" ls / -r)
read -r t_fls _ < <(measure fls -r "$img")
rate=$(python3 -c "print(f'{$files / $t_open:.0f}')")
row "ntfs tree" "ls -r, $files files, $rate files/s" "$t_open" "cat" "$t_cat" "fls -r" "$t_fls"

# The sweep without printing a million lines: stats walks the tree it built.
read -r t_sweep _ < <(measure "$VELLUMAR" "${vol[@]}" stats / --scan mft)
mib=$(( $(stat -c %s "$img") / 1048576 ))
row "ntfs sweep" "stats --scan mft, $mib MiB, $(python3 -c "print(f'{$mib / $t_sweep:.0f}')") MiB/s" "$t_sweep" "cat" "$t_cat"

# The large file lies in one run: its first cluster from istat.
inode=$(fls "$large" | awk -F'[ :\t-]+' '$NF == "large.bin" {print $2}')
cluster=$(istat "$large" "$inode" | awk 'take && !done {print $1; done = 1} /^Type: \$DATA/ {take = 1}')
cb=$(fsstat "$large" | awk '/^Cluster Size:/ {print $3}')
bytes=$((256 * 1048576))
dest=$BENCH_WORK/ntfs-out
read -r t_dd _ < <(measure_into "$dest" sh -c 'mkdir "$1" && dd if="$2" of="$1/copy" bs=4M iflag=skip_bytes,count_bytes skip="$3" count="$4" status=none' \
  _ "$dest" "$large" $((cluster * cb)) "$bytes")
read -r t_rec _ < <(measure_into "$dest" sh -c 'mkdir "$1" && exec "$2" -i "$3" --region "$4" recover /根目录/large.bin -o "$1"' \
  _ "$dest" "$VELLUMAR" "$large" "$(region "$large")")
read -r t_icat _ < <(measure_into "$dest" sh -c 'mkdir "$1" && icat "$2" "$3" >"$1/copy"' _ "$dest" "$large" "$inode")
"$VELLUMAR" -i "$large" --region "$(region "$large")" --quiet recover /根目录/large.bin -o "$dest/vellumar" >/dev/null
if [ "$(sha256sum <"$dest/vellumar/large.bin")" = "$(sha256sum <"$dest/copy")" ]; then
  echo "  large.bin: byte-exact (SHA-256 equal to icat's copy)"
else
  echo "  large.bin: differs from icat's copy" >&2
  exit 1
fi
rm -rf "$dest"
row "ntfs recover" "recover 256 MiB, $(python3 -c "print(f'{256 / $t_rec:.0f}')") MiB/s" "$t_rec" "dd" "$t_dd" "icat" "$t_icat"
