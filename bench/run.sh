#!/usr/bin/env bash
# Runs every benchmark and prints one table: time of the vellumar operation, the limit measured
# in the same run (cat or dd of the same bytes) and a peer tool, each with the ratio
# vellumar ÷ other (1.00: as fast; below 1: faster). Figures, not pass/fail.
#   bench/run.sh [VELLUMAR]      (default build/release/src/cli/vellumar)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
export VELLUMAR=${1:-${VELLUMAR:-$here/../build/release/src/cli/vellumar}}
export BENCH_WORK=${BENCH_WORK:-$(mktemp -d)}
trap 'rm -rf "$BENCH_WORK"' EXIT

printf '%-12s | %-40s | %9s | %-22s | %6s | %-28s | %6s\n' benchmark operation vellumar limit ratio peer ratio
printf '%.0s-' {1..132}; echo
for b in scan recover recover-batch recover-million recover-cold open-million gui-million gui-save image freespace fat-scan image-read ntfs partition-search; do
  bash "$here/$b.sh" || echo "$b: failed (status $?)"
done
