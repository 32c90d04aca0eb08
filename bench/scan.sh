#!/usr/bin/env bash
# Lost-file scan throughput: `vellumar ls -r --scan lost` over a 512 MiB volume (300 MiB of
# file data, 10,000 small files) against `cat` of the same image, both from the page cache;
# peer: xfs_repair -n, which reads all of the volume's metadata.
source "$(dirname "$0")/common.sh"

img=$BENCH_WORK/scan.img
if [ ! -f "$img" ]; then
  make_source_tree "$BENCH_WORK/scan-src" 300 30 10 1000
  write_proto "$BENCH_WORK/scan-src" "$BENCH_WORK/scan.proto"
  make_volume "$img" 512M "$BENCH_WORK/scan.proto"
  rm -rf "$BENCH_WORK/scan-src"
fi
cat "$img" >/dev/null  # warm the cache for every contender alike

t_cat_out=$(measure cat "$img")
read -r t_cat _ <<<"$t_cat_out"
t_scan_out=$(measure "$VELLUMAR" -i "$img" ls / -r --scan lost --json)
read -r t_scan _ <<<"$t_scan_out"
t_peer_out=$(measure xfs_repair -n "$img")
read -r t_peer _ <<<"$t_peer_out"
mib=$(( $(stat -c %s "$img") / 1048576 ))
row "scan lost" "ls -r --scan lost, $mib MiB, $(python3 -c "print(f'{$mib / $t_scan:.0f}')") MiB/s" "$t_scan" "cat" "$t_cat" "xfs_repair -n" "$t_peer"
