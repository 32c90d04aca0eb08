#!/usr/bin/env bash
# Open of a volume with 1,000,000 files (10 folders of 100,000 empty files, made by a protofile
# on a sparse 2 GiB image): `vellumar ls -r` time, files per second and peak memory per node,
# against cat of the image and the peer xfs_repair -n (which reads every inode and directory).
source "$(dirname "$0")/common.sh"

img=$(million_image)
files=1000000
cat "$img" >/dev/null

t_cat_out=$(measure cat "$img")
read -r t_cat _ <<<"$t_cat_out"
t_open_out=$(measure "$VELLUMAR" -i "$img" ls / -r --json)
read -r t_open kib <<<"$t_open_out"
t_peer_out=$(measure xfs_repair -n "$img")
read -r t_peer peer_kib <<<"$t_peer_out"
per_node=$(python3 -c "print(f'{$kib * 1024 / $files:.0f}')")
rate=$(python3 -c "print(f'{$files / $t_open:.0f}')")
row "open 1M" "ls -r, $rate files/s, $per_node B/node" "$t_open" "cat" "$t_cat" "xfs_repair -n" "$t_peer"
echo "  peak memory: vellumar $((kib / 1024)) MiB ($per_node bytes per node), xfs_repair -n $((peer_kib / 1024)) MiB"
