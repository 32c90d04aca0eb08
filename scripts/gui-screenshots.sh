#!/usr/bin/env bash
# Starts the workstation's windows under Xvfb on the sample disk and saves screenshots (disk
# list, an opened XFS volume, a progress dialog, the destination dialog) as PNG files into
# BUILD/screenshots. BUILD defaults to build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
ninja -C "$build" gui_screenshots sample_images >/dev/null
export LC_ALL=C.UTF-8
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/gui_screenshots" "$build/samples/sample.img" "$build/screenshots"
