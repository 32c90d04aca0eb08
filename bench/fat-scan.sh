#!/usr/bin/env bash
# FAT scan throughput: `vellumar ls -r --scan deleted` (directory clusters, JPEG and Office
# carving) and `--scan formatted` over a 1 GiB FAT32 volume (about 700 MiB of files, 200
# JPEG pictures among them, folders of small files, a deleted folder), against `cat` of the
# same image, all from the page cache; peer of the deleted scan: PhotoRec restricted to jpg
# over the whole volume.
source "$(dirname "$0")/common.sh"
export MTOOLS_SKIP_CHECK=1 LANG=C.UTF-8

img=$BENCH_WORK/fat.img
if [ ! -f "$img" ]; then
  src=$BENCH_WORK/fat-src
  python3 "$bench_dir/../tests/fixtures/fat-fixture-content.py" "$src/content" >/dev/null
  python3 - "$src" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(f"{root}/large", exist_ok=True)
chunk = os.urandom(1 << 20)
for i in range(20):
    with open(f"{root}/large/file-{i:02d}.bin", "wb") as f:
        for m in range(32):
            f.write(chunk[m * 7:] + chunk[:m * 7])
for d in range(20):
    os.makedirs(f"{root}/folders/d{d:02d}", exist_ok=True)
    for e in range(100):
        open(f"{root}/folders/d{d:02d}/f{e:03d}.txt", "w").write(f"{d} {e}\n" * 50)
os.makedirs(f"{root}/pics", exist_ok=True)
for k in range(200):
    name = ("photo.jpg", "camera.jpg", "lost.jpg")[k % 3]
    data = open(f"{root}/content/{name}", "rb").read()
    open(f"{root}/pics/p{k:03d}.jpg", "wb").write(data)
PY
  truncate -s 1G "$img"
  mkfs.vfat -F 32 -s 8 "$img" >/dev/null
  mcopy -s -i "$img" "$src/large" "$src/folders" "$src/pics" ::/
  mdeltree -i "$img" ::/folders/d00
  rm -rf "$src"
fi
cat "$img" >/dev/null

read -r t_cat _ <<<"$(measure cat "$img")"
read -r t_deleted _ <<<"$(measure "$VELLUMAR" -i "$img" ls / -r --scan deleted --json)"
read -r t_formatted _ <<<"$(measure "$VELLUMAR" -i "$img" ls / -r --scan formatted --json)"
peer=()
if command -v photorec >/dev/null; then
  rec=$BENCH_WORK/photorec
  # The whole volume (its first partition as PhotoRec lists it), jpg only, every cluster.
  run_photorec() {
    rm -rf "$rec" && mkdir -p "$rec"
    (cd "$rec" && photorec /d "$rec/r" /cmd "$img" 1,fileopt,everything,disable,jpg,enable,wholespace,search >/dev/null 2>&1)
  }
  export -f run_photorec
  export rec img
  read -r t_peer _ <<<"$(measure bash -c run_photorec)"
  peer=("photorec jpg" "$t_peer")
fi
mib=$(( $(stat -c %s "$img") / 1048576 ))
speed() { python3 -c "print(f'{$mib / $1:.0f}')"; }
row "fat deleted" "ls -r --scan deleted, $mib MiB, $(speed "$t_deleted") MiB/s" "$t_deleted" "cat" "$t_cat" "${peer[@]}"
row "fat format" "ls -r --scan formatted, $mib MiB, $(speed "$t_formatted") MiB/s" "$t_formatted" "cat" "$t_cat"
