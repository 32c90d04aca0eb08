#!/usr/bin/env bash
# Recovery of a whole volume of 1,000,000 files (10 × 100 folders of 1,000 files of 0 to 3,000
# bytes, 1,009 distinct contents, by a protofile on a sparse 4 GiB image with 1 KiB blocks):
# `vellumar recover /` with one worker per core (at most 10) and with one, against
# `cp -a` from a read-only loop mount of the same volume (the kernel's XFS), and cat of the
# image. Every recovered file is checked against the manifest (the copy of cp -a too). Old
# output is removed, and the writes before a run flushed, outside the timed part. The runs
# are long: best of BENCH_REPEAT_HEAVY (default 1).
source "$(dirname "$0")/common.sh"

repeat=${BENCH_REPEAT_HEAVY:-1}
img=$BENCH_WORK/million-4g.img
if [ ! -f "$img" ]; then
  python3 - "$BENCH_WORK/million-src" "$BENCH_WORK/million-4g.proto" "$img.manifest" <<'PY'
import hashlib, os, sys
src, proto, manifest = sys.argv[1:]
os.makedirs(src, exist_ok=True)
sources = []
for k in range(1009):
    size = k * 2999 % 3001
    data = (f"source {k:04d} ".encode() * (size // 12 + 1))[:size]
    path = f"{src}/s{k:04d}"
    with open(path, "wb") as f:
        f.write(data)
    sources.append((path, hashlib.sha256(data).hexdigest(), size))
lines = ["/dev/null", "0 0", "d--755 0 0"]
entries = []
n = 0
for a in range(10):
    lines.append(f" a{a} d--755 0 0")
    for b in range(100):
        lines.append(f"  b{b:02d} d--755 0 0")
        for f in range(1000):
            path, digest, size = sources[n * 7919 % 1009]
            lines.append(f"   f{f:03d} ---644 0 0 {path}")
            entries.append(f"{digest}  {size}  a{a}/b{b:02d}/f{f:03d}")
            n += 1
        lines.append("  $")
    lines.append(" $")
lines.append("$")
open(proto, "w").write("\n".join(lines) + "\n")
open(manifest, "w").write("\n".join(sorted(entries, key=lambda e: e.split("  ", 2)[2])) + "\n")
PY
  make_volume "$img" 4G "$BENCH_WORK/million-4g.proto" -b size=1024 -i maxpct=50
  rm -rf "$BENCH_WORK/million-src"
fi
files=1000000
jobs=$(python3 -c 'import os; print(min(os.cpu_count(), 10))')
dest=$BENCH_WORK/million-out
cat "$img" >/dev/null
read -r t_cat _ < <(BENCH_REPEAT=$repeat measure cat "$img")
read -r t_all _ < <(BENCH_REPEAT=$repeat measure_into "$dest" "$VELLUMAR" -i "$img" --quiet recover / -o "$dest" --jobs "$jobs")
check_manifest "$img.manifest" "$dest" "recover / --jobs $jobs"
read -r t_one _ < <(BENCH_REPEAT=$repeat measure_into "$dest" "$VELLUMAR" -i "$img" --quiet recover / -o "$dest" --jobs 1)
peer=()
mnt=$BENCH_WORK/million-mnt
mkdir -p "$mnt"
if mount -o ro,loop "$img" "$mnt" 2>/dev/null; then
  read -r t_cp _ < <(BENCH_REPEAT=$repeat measure_into "$dest" sh -c 'mkdir "$1" && exec cp -a "$2"/. "$1/"' _ "$dest" "$mnt")
  check_manifest "$img.manifest" "$dest" "cp -a from loop mount"
  umount "$mnt"
  peer=("cp -a from loop mount" "$t_cp")
fi
remove_tree "$dest"
rate=$(python3 -c "print(f'{$files / $t_all:.0f}')")
row "recover 1M" "recover / --jobs $jobs, $rate files/s" "$t_all" "cat" "$t_cat" "${peer[@]}"
row "recover 1M" "recover / --jobs 1" "$t_one" "cat" "$t_cat" "${peer[@]}"
