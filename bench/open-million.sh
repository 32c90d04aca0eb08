#!/usr/bin/env bash
# Open and lost-file scan of a volume with 1,000,000 files (10 folders of 100,000 empty files,
# made by a protofile on a sparse 2 GiB image), all from the page cache:
# - open: `vellumar ls -r` against xfs_db listing every folder (`ls` of / and of each folder),
#   and against xfs_repair -n (which reads every inode and directory);
# - open + scan: `vellumar stats --scan lost` (the open, every block of the volume examined,
#   the inode sweep; one line out) against cat of the image;
# - bytes per node: peak memory of the open and of `ls -r --scan lost --json` per file.
source "$(dirname "$0")/common.sh"

img=$(million_image)
files=1000000
cat "$img" >/dev/null

t_cat_out=$(measure cat "$img")
read -r t_cat _ <<<"$t_cat_out"
db_listing=(-c 'ls /')
for d in 0 1 2 3 4 5 6 7 8 9; do db_listing+=(-c "ls /d$d"); done
t_db_out=$(measure xfs_db -r "${db_listing[@]}" "$img")
read -r t_db _ <<<"$t_db_out"
t_open_out=$(measure "$VELLUMAR" -i "$img" ls / -r)
read -r t_open kib <<<"$t_open_out"
t_peer_out=$(measure xfs_repair -n "$img")
read -r t_peer peer_kib <<<"$t_peer_out"
t_scan_out=$(measure "$VELLUMAR" -i "$img" stats --scan lost)
read -r t_scan _ <<<"$t_scan_out"
t_list_out=$(measure "$VELLUMAR" -i "$img" ls / -r --scan lost --json)
read -r t_list list_kib <<<"$t_list_out"

per_node() { python3 -c "print(f'{$1 * 1024 / $files:.0f}')"; }
rate=$(python3 -c "print(f'{$files / $t_open:.0f}')")
mib=$(( $(stat -c %s "$img") / 1048576 ))
row "open 1M" "ls -r, $rate files/s, $(per_node "$kib") B/node" "$t_open" "xfs_db ls" "$t_db" "xfs_repair -n" "$t_peer"
row "scan 1M" "stats --scan lost, $mib MiB" "$t_scan" "cat" "$t_cat"
row "scan+list 1M" "ls -r --scan lost --json, $(per_node "$list_kib") B/node" "$t_list" "cat" "$t_cat"
echo "  open ÷ xfs_db listing: $(ratio "$t_open" "$t_db") (goal at most 0.50)"
echo "  open + scan speed ÷ cat speed: $(ratio "$t_cat" "$t_scan") (goal at least 0.80)"
echo "  peak memory: open $((kib / 1024)) MiB ($(per_node "$kib") bytes per node)," \
  "scan and JSON listing $((list_kib / 1024)) MiB ($(per_node "$list_kib") bytes per node; goal at most 150)," \
  "xfs_repair -n $((peer_kib / 1024)) MiB"
