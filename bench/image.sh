#!/usr/bin/env bash
# Imaging of a healthy 1 GiB source: `vellumar image 0 -o FILE` against dd bs=1M of the same
# bytes into the same folder; peer: GNU ddrescue with its mapfile. Every contender's image
# is synced to the medium inside its timing (vellumar syncs it itself before it ends), so
# that what is measured is the copy onto the disk, not into the page cache. The source is a
# file and, when loop devices can be used, a loop device over it.
source "$(dirname "$0")/common.sh"

src=$BENCH_WORK/image-source.img
[ -f "$src" ] || head -c 1G /dev/urandom >"$src"
out=$BENCH_WORK/image-copy.img
mib=$(( $(stat -c %s "$src") / 1048576 ))

bench_source() {
  local source=$1 what=$2
  cat "$source" >/dev/null
  read -r t_dd _ < <(measure sh -c 'rm -f "$2" && dd if="$1" of="$2" bs=1M status=none && sync "$2"' _ "$source" "$out")
  read -r t_img _ < <(measure sh -c 'rm -f "$3" "$3.map" && "$1" -i "$2" --quiet image 0 -o "$3" && sync "$3"' \
    _ "$VELLUMAR" "$source" "$out")
  local peer=()
  if command -v ddrescue >/dev/null; then
    read -r t_dr _ < <(measure sh -c 'rm -f "$2" "$2.map" && ddrescue -q "$1" "$2" "$2.map" && sync "$2"' _ "$source" "$out")
    peer=("ddrescue" "$t_dr")
  fi
  rm -f "$out" "$out.map"
  row "image" "image, $what, $(python3 -c "print(f'{$mib / $t_img:.0f}')") MiB/s" "$t_img" "dd bs=1M" "$t_dd" "${peer[@]}"
}

bench_source "$src" "$mib MiB file"
if loop=$(losetup -f --show -r "$src" 2>/dev/null); then
  status=0
  bench_source "$loop" "$mib MiB loop" || status=$?
  losetup -d "$loop"
  exit "$status"
fi
