#!/usr/bin/env bash
# The workstation on a volume of 1,000,000 files (10 folders of 100,000): the open in the
# volume window against cat of the image and `vellumar ls -r` (the engine's open alone); the
# listing of a 100,000-entry folder, a jump to its last row and sorts of it by size and by name
# against one pass over its nodes and a sort of their sizes alone, and each against the goal
# of one second; a search of the whole tree for a pattern and for deleted items only against one
# pass over its nodes and the goal of one second, and the longest slice the search held the GUI
# thread against a frame of 50 ms. GUI_MILLION: the gui_million binary (default: beside this build's vellumar).
source "$(dirname "$0")/common.sh"

gui=${GUI_MILLION:-$(dirname "$VELLUMAR")/../../bench/gui_million}
[ -x "$gui" ] || { echo "no gui_million binary at $gui (set GUI_MILLION)" >&2; exit 1; }
img=$(million_image)
cat "$img" >/dev/null

read -r t_cat _ <<<"$(measure cat "$img")"
read -r t_cli _ <<<"$(measure "$VELLUMAR" -i "$img" ls / -r --json)"
declare -A f
while read -r key value; do f[$key]=$value; done < <("$gui" "$img" 2>/dev/null)
[ -n "${f[open]:-}" ] || { echo "gui_million failed" >&2; exit 1; }

row "gui open" "${f[files]} files, tree filled" "${f[open]}" "cat" "$t_cat" "vellumar ls -r" "$t_cli"
row "gui list" "${f[rows]} rows listed, painted" "${f[list]}" "node pass" "${f[walk]}" "goal" 1
row "gui jump" "End: last row shown" "${f[jump]}" "node pass" "${f[walk]}" "goal" 1
row "gui sort" "by size, whole folder" "${f[sort-size]}" "sort sizes" "${f[sort-keys]}" "goal" 1
row "gui sort" "by name, whole folder" "${f[sort-name]}" "sort sizes" "${f[sort-keys]}" "goal" 1
row "gui search" "*99999*: ${f[search-hits]} hits in ${f[tree-nodes]} nodes" "${f[search]}" "tree pass" "${f[tree-walk]}" "goal" 1
row "gui search" "deleted items only" "${f[search-deleted]}" "tree pass" "${f[tree-walk]}" "goal" 1
row "gui search" "longest slice on the GUI thread" "${f[search-stall]}" "goal" 0.05
