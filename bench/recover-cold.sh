#!/usr/bin/env bash
# Recovery from a cold image: 50,000 files of 2 to 16 KiB in 50 folders, written through a
# loop mount in random order, so that where their bytes lie has nothing to do with the order
# of the tree. The image is dropped from the page cache before each save (after the open):
# `save_bench` in disk order and in tree order (one worker per core, at most 10, and one),
# against cat of the cold image (the sequential read); the saved bytes per second against
# the image's bytes per second of cat is the throughput ratio. Every recovered file is
# checked against the manifest. Two more runs of the disk-order save show the destination's
# share: with the image in the page cache (no reads from the disk at all), and cold into a
# folder in memory (/dev/shm) instead of this file system.
source "$(dirname "$0")/common.sh"

img=$BENCH_WORK/cold.img
write_scattered() {
  python3 - "$1" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(7)
chunk = os.urandom(1 << 16)
names = [(d, f) for d in range(50) for f in range(1000)]
for d in range(50):
    os.makedirs(f"{root}/d{d:02d}")
for d, f in names:
    open(f"{root}/d{d:02d}/f{f:04d}", "wb").close()
rng.shuffle(names)
for i, (d, f) in enumerate(names):
    size = rng.randrange(2048, 16385)
    at = i * 61 % (len(chunk) - size)
    with open(f"{root}/d{d:02d}/f{f:04d}", "wb") as out:
        out.write(chunk[at:at + size])
    if i % 500 == 499:
        os.sync()
PY
}
kernel_volume "$img" 1G write_scattered || { echo "recover-cold: needs loop mounts" >&2; exit 0; }
dest=$BENCH_WORK/cold-out
image_bytes=$(($(stat -c %b "$img") * 512))  # allocated: the holes of a sparse image cost cat nothing
saved_bytes=$(awk '{s += $2} END {print s}' "$img.manifest")
jobs=$(python3 -c 'import os; print(min(os.cpu_count(), 10))')

t_cat=""
for _ in $(seq "$BENCH_REPEAT"); do
  drop_cache "$img"
  read -r t _ < <(BENCH_REPEAT=1 measure cat "$img")
  t_cat=$(python3 -c 'import sys; print(min(float(x) for x in sys.argv[1:] if x))' "$t" $t_cat)
done
t_disk=$(best_save "$img" / "$dest" "$jobs" disk cold)
check_manifest "$img.manifest" "$dest" "disk order, cold, $jobs workers"
t_tree=$(best_save "$img" / "$dest" "$jobs" tree cold)
check_manifest "$img.manifest" "$dest" "tree order, cold, $jobs workers"
t_warm=$(best_save "$img" / "$dest" "$jobs" disk)
check_manifest "$img.manifest" "$dest" "disk order, warm, $jobs workers"
t_memory=-
if [ -d /dev/shm ]; then
  memory_dest=$(mktemp -d /dev/shm/vellumar-cold.XXXXXX)
  t_memory=$(best_save "$img" / "$memory_dest/out" "$jobs" disk cold)
  check_manifest "$img.manifest" "$memory_dest/out" "disk order, cold, into /dev/shm"
  rm -rf "$memory_dest"
fi
t_disk1=$(best_save "$img" / "$dest" 1 disk cold)
check_manifest "$img.manifest" "$dest" "disk order, cold, 1 worker"
t_tree1=$(best_save "$img" / "$dest" 1 tree cold)
check_manifest "$img.manifest" "$dest" "tree order, cold, 1 worker"
rm -rf "$dest"
row "cold save" "50,000 files, disk order, $jobs workers" "$t_disk" "cat, cold" "$t_cat" "tree order" "$t_tree"
row "cold save" "50,000 files, disk order, 1 worker" "$t_disk1" "cat, cold" "$t_cat" "tree order" "$t_tree1"
throughput() { python3 -c 'import sys; b, t, i, c = map(float, sys.argv[1:]); print(f"{(b / t) / (i / c):.2f}")' "$saved_bytes" "$1" "$image_bytes" "$t_cat"; }
row "cold save" "50,000 files, disk order, warm image" "$t_warm" "cat, cold" "$t_cat"
[ "$t_memory" = - ] || row "cold save" "50,000 files, disk order, into /dev/shm" "$t_memory" "cat, cold" "$t_cat"
echo "  saved bytes/s ÷ cat bytes/s (files of $((saved_bytes >> 20)) MiB, image of $((image_bytes >> 20)) MiB): disk order $(throughput "$t_disk") ($jobs workers), $(throughput "$t_disk1") (1); tree order $(throughput "$t_tree") ($jobs), $(throughput "$t_tree1") (1); warm image $(throughput "$t_warm"); into /dev/shm $([ "$t_memory" = - ] && echo - || throughput "$t_memory")"
