#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a few seconds over its corpus and its
# regression inputs.
# Usage: fuzz-smoke.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
fuzz_root="$(cd "$(dirname "$0")/.." && pwd)/fuzz"
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  for dir in "$fuzz_root/corpus/$name" "$fuzz_root/regressions/$name"; do
    if [ -d "$dir" ]; then seeds+=("$dir"); fi
  done
  echo "fuzz: $name for ${seconds}s"
  # An input that runs for a minute is a hang, and fails the run.
  "$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=0 "$work" "${seeds[@]}" 2>"$work.log" ||
    { tail -n 40 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
