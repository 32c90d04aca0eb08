#!/usr/bin/env bash
# Whole-disk reads through the image formats: bench/image_read (OpenImage, the reader every
# engine uses, in 1 MiB chunks, by one thread and by 4 as parallel recovery reads) on one 512 MiB disk as raw, QCOW2, VHDX, VMDK and E01 (made
# by qemu-img and ewfacquire), against cat of the raw image (the limit) and the format's own
# reader as the peer (qemu-io, ewfexport). The disk holds what a used disk holds: incompressible
# data, text and free (zeroed) space. IMAGE_READ: the program (default: the release build's).
source "$(dirname "$0")/common.sh"

image_read=${IMAGE_READ:-$bench_dir/../build/release/bench/image_read}
[ -x "$image_read" ] || { echo "no image_read at $image_read (set IMAGE_READ)" >&2; exit 1; }
for tool in qemu-img qemu-io ewfacquire ewfexport; do
  command -v "$tool" >/dev/null || { echo "image-read: $tool not installed" >&2; exit 1; }
done

dir=$BENCH_WORK/image-read
raw=$dir/disk.raw
mib=512
if [ ! -f "$dir/done" ]; then
  mkdir -p "$dir"
  python3 - "$raw" "$mib" <<'PY'
import os, sys
path, mib = sys.argv[1], int(sys.argv[2])
text = b"".join(b"line %08d of a text file on the disk\n" % i for i in range(30000))[: 1 << 20]
with open(path, "wb") as f:
    for m in range(mib):
        part = m * 4 // mib  # random, random, text, zeros
        f.write(os.urandom(1 << 20) if part < 2 else text if part == 2 else bytes(1 << 20))
PY
  qemu-img convert -O qcow2 "$raw" "$dir/disk.qcow2"
  qemu-img convert -c -O qcow2 "$raw" "$dir/compressed.qcow2"
  qemu-img convert -O vhdx -o subformat=dynamic "$raw" "$dir/disk.vhdx"
  qemu-img convert -O vmdk -o subformat=monolithicSparse "$raw" "$dir/disk.vmdk"
  ewfacquire -u -q -t "$dir/plain" -c none -S 2GiB "$raw" >/dev/null
  ewfacquire -u -q -t "$dir/fast" -c fast -S 2GiB "$raw" >/dev/null
  touch "$dir/done"
fi
cat "$dir"/* >/dev/null

read -r t_cat _ < <(measure cat "$raw")
read -r t_raw _ < <(measure "$image_read" "$raw")
row "image-read" "raw, $mib MiB" "$t_raw" "cat" "$t_cat"

# image FILE WHAT [PEER_NAME PEER_CMD...]: one row, read by THREADS threads (default 1); the
# operation text carries the read speed as a fraction of cat's (the goal: at least 0.5).
image() {
  local file=$1 what=$2 peer_name=${3:-}
  shift 3 || shift $#
  local t
  read -r t _ < <(measure "$image_read" "$file" "${THREADS:-1}")
  local speed
  speed=$(python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$t_cat" "$t")
  local peer=()
  if [ -n "$peer_name" ]; then
    local t_peer
    read -r t_peer _ < <(measure "$@")
    peer=("$peer_name" "$t_peer")
  fi
  row "image-read" "$what, ${speed} x cat's speed" "$t" "cat" "$t_cat" "${peer[@]}"
}

bytes=$((mib << 20))
for f in "disk.qcow2 qcow2 qcow2" "compressed.qcow2 qcow2 qcow2, compressed" "disk.vhdx vhdx vhdx, dynamic" \
         "disk.vmdk vmdk vmdk, sparse"; do
  read -r file format what <<<"$f"
  image "$dir/$file" "$what" "qemu-io" qemu-io -r -f "$format" -c "read 0 $bytes" "$dir/$file"
done
image "$dir/plain.E01" "E01, uncompressed" "ewfexport" ewfexport -u -q -t - -f raw "$dir/plain.E01"
image "$dir/fast.E01" "E01, fast compression" "ewfexport" ewfexport -u -q -t - -f raw "$dir/fast.E01"
# In parallel, as recovery reads with several jobs: each thread through a handle of its own.
THREADS=4 image "$raw" "raw, 4 threads"
THREADS=4 image "$dir/disk.qcow2" "qcow2, 4 threads"
THREADS=4 image "$dir/plain.E01" "E01, uncompressed, 4 threads"
THREADS=4 image "$dir/fast.E01" "E01, fast compression, 4 threads"
