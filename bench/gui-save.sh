#!/usr/bin/env bash
# "恢复文件" (one selected folder, the single-save worker) against "恢复选中文件" (the same tree
# checked, a batch) in the workstation's real windows, on a volume of 50,000 small files in 50
# folders and 8 MiB in 4 larger files. The single ÷ batch ratio is the figure: 1.00 means the
# single save runs at batch speed. The batch against cat of the same files (the limit) and
# `vellumar recover / --jobs 1` (one worker, as both GUI saves use); both against cp -a of
# the tree from a read-only loop mount where loop devices work. GUI_SAVE: the gui_save binary (default: beside this build's vellumar).
source "$(dirname "$0")/common.sh"

gui=${GUI_SAVE:-$(dirname "$VELLUMAR")/../../bench/gui_save}
[ -x "$gui" ] || { echo "no gui_save binary at $gui (set GUI_SAVE)" >&2; exit 1; }
src=$BENCH_WORK/small-src
img=$BENCH_WORK/small.img
if [ ! -f "$img" ]; then
  make_source_tree "$src" 8 4 50 1000
  write_proto "$src" "$BENCH_WORK/small.proto"
  make_volume "$img" 512M "$BENCH_WORK/small.proto"
fi
cat "$img" >/dev/null
dest=$BENCH_WORK/small-out
mkdir -p "$dest"

read -r t_cat _ < <(measure sh -c 'find "$2" -type f -exec cat {} + >"$1"' _ "$dest/copy" "$src")
read -r t_cli _ < <(measure_into "$dest/cli" sh -c 'mkdir "$1" && exec "$2" -i "$3" --quiet recover / -o "$1" --jobs 1' \
  _ "$dest/cli" "$VELLUMAR" "$img")
best_single="" best_batch="" files=""
for _ in $(seq "$BENCH_REPEAT"); do
  declare -A f=()
  while read -r key value; do f[$key]=$value; done < <("$gui" "$img" "$dest" 2>/dev/null)
  [ -n "${f[single]:-}" ] || { echo "gui_save failed" >&2; exit 1; }
  files=${f[files]}
  best_single=$(python3 -c 'import sys; print(min(float(x) for x in sys.argv[1:] if x))' "${f[single]}" "$best_single")
  best_batch=$(python3 -c 'import sys; print(min(float(x) for x in sys.argv[1:] if x))' "${f[batch]}" "$best_batch")
done
t_cp=$(mount_peer "$img" "$dest/cp" sh -c 'mkdir "$1" && cp -a "$2"/. "$1/"' _ "$dest/cp")
peer=()
[ -n "$t_cp" ] && peer=("cp -a from loop mount" "$t_cp")
rm -rf "$dest"
row "gui save" "single save of / ($files files)" "$best_single" "batch save of /" "$best_batch" "${peer[@]}"
row "gui save" "batch save of / ($files files)" "$best_batch" "cat of the files" "$t_cat" "recover / --jobs 1" "$t_cli"
