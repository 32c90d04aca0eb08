#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the release, makes the sample disk images and runs
# the main job on them: list their disks and volumes, then list the files of the XFS, FAT32
# and NTFS volumes, copy them out and check every copy against the SHA-256 the sample's
# manifest recorded.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/src/cli/vellumar
samples=build/release/samples

echo
echo "== vellumar disks -i sample.img -i sample-gpt.img"
"$bin" -i "$samples/sample.img" -i "$samples/sample-gpt.img" disks

has_command() { "$bin" --help | grep -qE "^  $1( |$)"; }

# The volume index of the partition of sample.img that starts at a sector.
index_at() {
  "$bin" -i "$samples/sample.img" disks --json | sed 's/},{/}\n{/g' |
    grep "\"startSector\":$1," | sed -n 's/.*"index":\([0-9]*\).*/\1/p' | tail -n 1
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bad=0

# Lists a volume of sample.img (by its first sector), copies it out and checks every copy
# against the manifest's SHA-256; root is where the volume's root folder lies in the tree
# (FAT and NTFS trees hold it as the folder "根目录").
recover_volume() {
  local fs=$1 start=$2 root=$3 index
  index=$(index_at "$start")
  local vol=(--vol "0:$index")
  echo
  echo "== $fs: vellumar -i sample.img --vol 0:$index ls / -r"
  "$bin" -i "$samples/sample.img" "${vol[@]}" ls / -r
  echo
  echo "== $fs: vellumar -i sample.img --vol 0:$index recover / -o $out/$fs"
  "$bin" -i "$samples/sample.img" "${vol[@]}" recover / -o "$out/$fs" || bad=1
  # The manifest's lines of that volume: {"path": …, "type": "file", "size": …, "sha256": …}
  local checked=0 path sum got
  while IFS=$'\t' read -r path sum; do
    got=$(sha256sum <"$out/$fs$root$path" | cut -d' ' -f1) || got=missing
    checked=$((checked + 1))
    if [ "$got" != "$sum" ]; then
      echo "MISMATCH $fs $path"
      bad=1
    fi
  done < <(sed -n '/"image": "sample.img"/,/"image": "sample-gpt.img"/p' "$samples/sample.json" |
    sed -n "/\"startSector\": $start,/,/]}/p" |
    sed -n 's/.*"path": "\([^"]*\)", "type": "file".*"sha256": "\([0-9a-f]*\)".*/\1\t\2/p')
  if [ "$checked" -eq 0 ]; then
    echo "the manifest lists no file of the $fs volume: nothing was checked"
    bad=1
  else
    echo "$fs: $checked recovered files checked against the SHA-256 of the originals"
  fi
}

recover_volume xfs 77824 ""
recover_volume fat32 2048 /根目录
recover_volume ntfs 131072 /根目录
[ "$bad" -eq 0 ] && echo "every recovered file has the SHA-256 of its original"
exit "$bad"
