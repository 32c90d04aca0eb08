#!/usr/bin/env bash
# Recovery of large files: the copy of a 512 MiB file of a kernel-written volume with the
# volume already open (save_bench) and `vellumar recover` of it end to end, against dd bs=1M
# of the same byte count into the same destination folder; peer: cp from a read-only loop
# mount. The volume also holds a 128 MiB file with holes (one at its end); every recovered
# file is checked against the manifest of what was written.
source "$(dirname "$0")/common.sh"

img=$BENCH_WORK/large.img
write_large() {
  python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
chunk = os.urandom(1 << 20)
with open(f"{root}/big.bin", "wb") as f:
    for m in range(512):
        f.write(chunk[m % 4001:] + chunk[:m % 4001])
with open(f"{root}/sparse.bin", "wb") as f:
    for at in (0, 64):
        f.seek(at << 20)
        for m in range(32):
            f.write(chunk[m * 7:] + chunk[:m * 7])
    f.truncate(128 << 20)
PY
}
kernel_volume "$img" 1536M write_large || { echo "recover: needs loop mounts" >&2; exit 0; }
cat "$img" >/dev/null
dest=$BENCH_WORK/large-out
bytes=$((512 << 20))
bs=$(xfs_db -r -c 'sb 0' -c 'p blocksize' "$img" | awk '{print $3}')
first=$(xfs_db -r -c 'path /big.bin' -c 'bmap' "$img" | awk 'NR == 1 {print $5}')

read -r t_dd _ < <(measure_into "$dest" sh -c 'mkdir "$1" && dd if="$2" of="$1/copy" bs=1M iflag=skip_bytes,count_bytes skip="$3" count="$4" status=none' \
  _ "$dest" "$img" $((first * bs)) "$bytes")
t_copy=$(best_save "$img" /big.bin "$dest/big.bin")
read -r t_rec _ < <(measure_into "$dest" sh -c 'mkdir "$1" && exec "$2" -i "$3" --quiet recover /big.bin -o "$1"' _ "$dest" "$VELLUMAR" "$img")
peer=()
mnt=$BENCH_WORK/mnt
mkdir -p "$mnt"
if mount -o ro,loop "$img" "$mnt" 2>/dev/null; then
  read -r t_cp _ < <(measure_into "$dest" sh -c 'mkdir "$1" && cp "$2" "$1/"' _ "$dest" "$mnt/big.bin")
  umount "$mnt"
  peer=("cp from loop mount" "$t_cp")
fi
row "recover" "copy of 512 MiB, volume open" "$t_copy" "dd bs=1M" "$t_dd" "${peer[@]}"
row "recover" "recover 512 MiB end to end" "$t_rec" "dd bs=1M" "$t_dd" "${peer[@]}"
echo "  speed ÷ dd speed: copy $(ratio "$t_dd" "$t_copy"), end to end $(ratio "$t_dd" "$t_rec")"
rm -rf "$dest"
"$VELLUMAR" -i "$img" --quiet recover / -o "$dest" >/dev/null
check_manifest "$img.manifest" "$dest" "recover / (big.bin, sparse.bin)"
echo "  sparse.bin: $(stat -c '%s bytes, %b blocks of %B allocated' "$dest/sparse.bin")"
rm -rf "$dest"
