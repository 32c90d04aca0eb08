#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the release, makes the sample disk images and runs
# the main job on them: list their disks and volumes; where the build already has the
# commands, list the XFS volume's files, copy them out and check every copy against the
# SHA-256 the sample's manifest recorded.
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

# The XFS volume of sample.img: the partition that starts at sector 77824.
xfs_start=77824
xfs_index=$("$bin" -i "$samples/sample.img" disks --json | sed 's/},{/}\n{/g' |
  grep "\"startSector\":$xfs_start," | sed -n 's/.*"index":\([0-9]*\).*/\1/p' | tail -n 1)
vol=(--vol "0:$xfs_index")

if has_command ls; then
  echo
  echo "== vellumar -i sample.img --vol 0:$xfs_index ls -r"
  "$bin" -i "$samples/sample.img" "${vol[@]}" ls / -r
fi

if has_command recover; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  echo
  echo "== vellumar -i sample.img --vol 0:$xfs_index recover / -o $out/xfs"
  "$bin" -i "$samples/sample.img" "${vol[@]}" recover / -o "$out/xfs"
  # The manifest's lines of that volume: {"path": …, "type": "file", "size": …, "sha256": …}
  bad=0
  checked=0
  while IFS=$'\t' read -r path sum; do
    got=$(sha256sum <"$out/xfs$path" | cut -d' ' -f1) || got=missing
    checked=$((checked + 1))
    if [ "$got" != "$sum" ]; then
      echo "MISMATCH $path"
      bad=1
    fi
  done < <(sed -n "/\"startSector\": $xfs_start,/,/]}/p" "$samples/sample.json" |
    sed -n 's/.*"path": "\([^"]*\)", "type": "file".*"sha256": "\([0-9a-f]*\)".*/\1\t\2/p')
  if [ "$checked" -eq 0 ]; then
    echo "the manifest lists no file of the XFS volume: nothing was checked"
    bad=1
  fi
  [ "$bad" -eq 0 ] && echo "all $checked recovered files have the SHA-256 of the originals"
  exit "$bad"
fi
