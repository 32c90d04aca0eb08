#!/usr/bin/env bash
# A batch save: `vellumar recover` of 12 folders (8 files of 4 MiB each, 384 MiB) with ten
# jobs at once and with one, and of the whole volume named as one folder ("/") with ten, against cat of the same files into the same destination (the
# limit) and cp -r from a read-only loop mount (the kernel's XFS) where loop devices work.
source "$(dirname "$0")/common.sh"

src=$BENCH_WORK/batch-src
img=$BENCH_WORK/batch.img
if [ ! -f "$img" ]; then
  python3 - "$src" <<'PY'
import os, sys
root = sys.argv[1]
chunk = os.urandom(1 << 20)
for d in range(12):
    os.makedirs(f"{root}/d{d:02d}", exist_ok=True)
    for f in range(8):
        with open(f"{root}/d{d:02d}/f{f}.bin", "wb") as out:
            for m in range(4):
                k = (d * 8 + f) * 4 + m
                out.write(chunk[k % 997:] + chunk[:k % 997])
PY
  write_proto "$src" "$BENCH_WORK/batch.proto"
  make_volume "$img" 1G "$BENCH_WORK/batch.proto"
fi
cat "$img" >/dev/null
dest=$BENCH_WORK/batch-out
folders=()
for d in $(seq -w 0 11); do folders+=("/d$d"); done

read -r t_cat _ < <(measure_into "$dest" sh -c 'mkdir "$1" && cat "$2"/d*/f*.bin >"$1/copy"' _ "$dest" "$src")
read -r t_ten _ < <(measure_into "$dest" sh -c 'd=$1 v=$2 i=$3; shift 3; mkdir "$d" && exec "$v" -i "$i" --quiet recover "$@" -o "$d" --jobs 10' \
  _ "$dest" "$VELLUMAR" "$img" "${folders[@]}")
read -r t_one _ < <(measure_into "$dest" sh -c 'd=$1 v=$2 i=$3; shift 3; mkdir "$d" && exec "$v" -i "$i" --quiet recover "$@" -o "$d" --jobs 1' \
  _ "$dest" "$VELLUMAR" "$img" "${folders[@]}")
read -r t_root _ < <(measure_into "$dest" sh -c 'mkdir "$1" && exec "$2" -i "$3" --quiet recover / -o "$1" --jobs 10' \
  _ "$dest" "$VELLUMAR" "$img")
peer=()
mnt=$BENCH_WORK/batch-mnt
mkdir -p "$mnt"
if mount -o ro,loop "$img" "$mnt" 2>/dev/null; then
  read -r t_cp _ < <(measure_into "$dest" sh -c 'mkdir "$1" && cp -r "$2"/d* "$1/"' _ "$dest" "$mnt")
  umount "$mnt"
  peer=("cp from loop mount" "$t_cp")
fi
rm -rf "$dest"
row "batch" "recover 12 folders, 384 MiB, --jobs 10" "$t_ten" "cat" "$t_cat" "${peer[@]}"
row "batch" "recover 12 folders, 384 MiB, --jobs 1" "$t_one" "cat" "$t_cat" "${peer[@]}"
row "batch" "recover / (one folder), 384 MiB, --jobs 10" "$t_root" "recover 12 folders" "$t_ten" "${peer[@]}"
