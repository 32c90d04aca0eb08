# Sourced by the benchmarks: the binary under test, a work folder, and the measurement helpers.
# VELLUMAR (default: build/release/src/cli/vellumar), BENCH_WORK (default: a fresh temporary
# folder), BENCH_REPEAT (best of N runs, default 3).
set -euo pipefail

bench_dir=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
VELLUMAR=${VELLUMAR:-$bench_dir/../build/release/src/cli/vellumar}
BENCH_REPEAT=${BENCH_REPEAT:-3}
[ -x "$VELLUMAR" ] || { echo "no vellumar binary at $VELLUMAR (set VELLUMAR)" >&2; exit 1; }
if [ -z "${BENCH_WORK:-}" ]; then
  BENCH_WORK=$(mktemp -d)
  trap 'rm -rf "$BENCH_WORK"' EXIT
fi
# mkfs.xfs makes small volumes only for its test suite.
export TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1

# measure CMD...: "SECONDS PEAK_KIB", best of BENCH_REPEAT runs (stdout discarded).
measure() { python3 "$bench_dir/measure.py" "$BENCH_REPEAT" "$@"; }

# remove_tree DIR: DIR and everything below it gone, its top folders removed at once.
remove_tree() {
  [ -e "$1" ] || return 0
  find "$1" -mindepth 1 -maxdepth 1 -print0 | xargs -0 -r -n 1 -P 8 rm -rf
  rm -rf "$1"
}

# measure_into DEST CMD...: as measure, for a CMD that writes DEST: before each run, outside
# the time, DEST is removed and the writes of the run before are flushed.
measure_into() {
  local dest=$1 best="" peak=0 t p
  shift
  for _ in $(seq "$BENCH_REPEAT"); do
    remove_tree "$dest"
    sync
    read -r t p < <(python3 "$bench_dir/measure.py" 1 "$@")
    [ -n "$t" ] || exit 1
    best=$(python3 -c 'import sys; print(min(map(float, sys.argv[1:])))' "$t" ${best:+"$best"})
    peak=$((p > peak ? p : peak))
  done
  echo "$best $peak"
}

# ratio A B: A / B with two decimals.
ratio() { python3 -c 'import sys; a, b = map(float, sys.argv[1:]); print(f"{a / b:.2f}" if b > 0 else "-")' "$1" "$2"; }

# row NAME WHAT SECONDS LIMIT_NAME LIMIT_SECONDS [PEER_NAME PEER_SECONDS]: one line of the table.
row() {
  local peer="-" peer_ratio="-"
  if [ $# -ge 7 ]; then peer="$6 ${7}s"; peer_ratio=$(ratio "$3" "$7"); fi
  printf '%-12s | %-40s | %8ss | %-22s | %6s | %-28s | %6s\n' "$1" "$2" "$3" "$4 ${5}s" "$(ratio "$3" "$5")" "$peer" "$peer_ratio"
}

# A folder tree of files filled with distinct blocks, for protofile volumes: SIZE_MIB in COUNT
# files below DIR/large, and FOLDERS folders of ENTRIES small files below DIR/folders.
make_source_tree() {
  python3 - "$@" <<'PY'
import os, sys
root, size_mib, count, folders, entries = sys.argv[1], *map(int, sys.argv[2:])
os.makedirs(f"{root}/large", exist_ok=True)
chunk = os.urandom(1 << 20)
for i in range(count):
    with open(f"{root}/large/file-{i:03d}.bin", "wb") as f:
        for m in range(size_mib // count):
            f.write(chunk[m % 251:] + chunk[:m % 251])
for d in range(folders):
    os.makedirs(f"{root}/folders/d{d:03d}", exist_ok=True)
    for e in range(entries):
        with open(f"{root}/folders/d{d:03d}/f{e:05d}.txt", "w") as f:
            f.write(f"{d} {e}\n")
PY
}

# write_proto SRC FILE: a mkfs.xfs protofile copying SRC.
write_proto() { python3 "$bench_dir/../tests/fixtures/xfs-fixture-tool.py" proto "$1" "$2"; }

# make_volume IMAGE SIZE PROTO [mkfs options]: a protofile volume, refused unless xfs_repair -n
# finds it clean (mkfs.xfs 6.1 writes broken volumes when the data nearly fills them).
make_volume() {
  local img=$1 size=$2 proto=$3
  shift 3
  truncate -s "$size" "$img"
  mkfs.xfs -f -q "$@" -p "$proto" "$img"
  xfs_repair -n "$img" >/dev/null 2>&1 || { echo "mkfs.xfs made a damaged $img" >&2; rm -f "$img"; exit 1; }
}

# million_image: prints the path of BENCH_WORK/million.img, made once: 1,000,000 empty files
# in 10 folders of 100,000, by a protofile on a sparse 2 GiB image.
million_image() {
  local img=$BENCH_WORK/million.img files=1000000
  if [ ! -f "$img" ]; then
    : >"$BENCH_WORK/empty"
    python3 - "$BENCH_WORK/million.proto" "$BENCH_WORK/empty" "$files" <<'PY'
import sys
out, empty, files = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = ["/dev/null", "0 0", "d--755 0 0"]
for d in range(10):
    lines.append(f" d{d} d--755 0 0")
    lines += [f"  f{e:06d} ---644 0 0 {empty}" for e in range(files // 10)]
    lines.append(" $")
lines.append("$")
open(out, "w").write("\n".join(lines) + "\n")
PY
    make_volume "$img" 2G "$BENCH_WORK/million.proto" -i maxpct=50 >&2
  fi
  echo "$img"
}

SAVE_BENCH=${SAVE_BENCH:-$bench_dir/../build/release/bench/save_bench}

# best_save ARGS...: the best of BENCH_REPEAT timings that save_bench prints for ARGS (its
# DEST, the third argument, is removed and the writes before flushed ahead of each run).
best_save() {
  [ -x "$SAVE_BENCH" ] || { echo "no save_bench at $SAVE_BENCH (set SAVE_BENCH)" >&2; exit 1; }
  local best="" t
  for _ in $(seq "$BENCH_REPEAT"); do
    remove_tree "$3"
    sync
    t=$("$SAVE_BENCH" "$@")
    best=$(python3 -c 'import sys; a = sys.argv[1:]; print(min(map(float, [x for x in a if x])))' "$t" "$best")
  done
  echo "$best"
}

# drop_cache FILE: FILE's pages leave the page cache.
drop_cache() { python3 -c 'import os, sys; fd = os.open(sys.argv[1], os.O_RDONLY); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$1"; }

# check_manifest MANIFEST DIR WHAT: the SHA-256 of every file below DIR against MANIFEST,
# printed as one line; the benchmark fails on any difference.
check_manifest() { echo "  $3: $(python3 "$bench_dir/tree_manifest.py" --check "$1" "$2")"; }

# kernel_volume IMAGE SIZE WRITER: a volume made by mkfs.xfs and filled through a loop mount
# by the command WRITER (run with the mount point as its argument), with its manifest in
# IMAGE.manifest. False when loop mounts cannot be made here.
kernel_volume() {
  local img=$1 size=$2 mnt
  shift 2
  [ -f "$img" ] && return 0
  mnt=$(mktemp -d)
  truncate -s "$size" "$img"
  mkfs.xfs -f -q "$img"
  if ! mount -o loop "$img" "$mnt" 2>/dev/null; then
    rm -f "$img"
    rmdir "$mnt"
    return 1
  fi
  "$@" "$mnt"
  python3 "$bench_dir/tree_manifest.py" "$mnt" >"$img.manifest"
  umount "$mnt"
  rmdir "$mnt"
}

# mount_peer IMAGE DEST CMD...: the seconds of CMD (measured as by measure_into DEST) run with
# the read-only loop mount of IMAGE as its last argument, the kernel's XFS as a peer; nothing
# where loop devices do not work.
mount_peer() {
  local img=$1 dest=$2 mnt seconds
  shift 2
  mnt=$(mktemp -d "$BENCH_WORK/mnt.XXXXXX")
  if mount -o ro,loop "$img" "$mnt" 2>/dev/null; then
    read -r seconds _ < <(measure_into "$dest" "$@" "$mnt")
    umount "$mnt"
    echo "$seconds"
  fi
  rmdir "$mnt"
}
