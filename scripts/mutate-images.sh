#!/usr/bin/env bash
# The long run of the mutated-image test: every image kind for SECONDS each, under the
# sanitizer build, from SEED (default: the date), keeping every image that made a finding.
#
# Usage: scripts/mutate-images.sh SECONDS [SEED]
#   Results: build/sanitize/mutate-run/kept/ (images with findings), mutate-run/log.
set -euo pipefail
seconds=${1:?usage: scripts/mutate-images.sh SECONDS [SEED]}
seed=${2:-$(date +%Y%m%d)}
cd "$(dirname "$0")/.."

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"${JOBS:-6}" --target cli_tests vellumar sample_images
out=build/sanitize/mutate-run
rm -rf "$out"
mkdir -p "$out/kept"

echo "mutate: seed $seed, ${seconds}s per image kind"
status=0
VELLUMAR_MUTATE_SECONDS=$seconds VELLUMAR_MUTATE_SEED=$seed VELLUMAR_MUTATE_KEEP=$(realpath "$out/kept") \
  build/sanitize/tests/cli_tests --gtest_filter='Images/MutatedImages.*' >"$out/log" 2>&1 || status=$?
grep -E '^mutated ' "$out/log" || true
if [ $status -ne 0 ]; then
  grep -E '^\[  FAILED  \]' "$out/log" || true
  echo "mutate: findings in $out/log, images under $out/kept"
  exit 1
fi
echo "mutate: no findings"
