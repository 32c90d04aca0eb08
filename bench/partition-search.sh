#!/usr/bin/env bash
# Lost-partition search throughput: `vellumar search --sectors` (every sector of the disk) and
# the cylinder search over a 1 GiB MBR disk whose table was zeroed (the search fixture's
# volumes, then random bytes to the end), against `cat` of the same image, both from the page
# cache; peer of the cylinder search: TestDisk's analysis and quick search, run from its command
# line (`/cmd IMAGE analyse,search`), which probes the cylinder starts as well.
source "$(dirname "$0")/common.sh"

img=$BENCH_WORK/search.img
if [ ! -f "$img" ]; then
  xz -dc "$bench_dir/../tests/fixtures/search/search-mbr.img.xz" >"$img"
  fixture=$(stat -c %s "$img")
  head -c $((1073741824 - fixture)) /dev/urandom >>"$img"
  for s in 0 32130 112455 192780 273105; do
    dd if=/dev/zero of="$img" bs=512 seek=$s count=1 conv=notrunc status=none
  done
fi
cat "$img" >/dev/null  # warm the cache for every contender alike

read -r t_cat _ <<<"$(measure cat "$img")"
read -r t_scan _ <<<"$(measure "$VELLUMAR" -i "$img" search --sectors --json --quiet)"
read -r t_geometry _ <<<"$(measure "$VELLUMAR" -i "$img" search --heads 255 --json --quiet)"
mib=$(( $(stat -c %s "$img") / 1048576 ))
row "search" "search --sectors, $mib MiB, $(python3 -c "print(f'{$mib / $t_scan:.0f}')") MiB/s" "$t_scan" "cat" "$t_cat"
if command -v testdisk >/dev/null; then
  read -r t_peer _ <<<"$(cd "$BENCH_WORK" && measure testdisk /log /cmd "$img" analyse,search)"
  row "search geo" "search --heads 255 (cylinders), $mib MiB" "$t_geometry" "cat" "$t_cat" "testdisk analyse,search" "$t_peer"
else
  row "search geo" "search --heads 255 (cylinders), $mib MiB" "$t_geometry" "cat" "$t_cat"
fi
