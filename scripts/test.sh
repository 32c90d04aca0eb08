#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build and the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer), the tests that start workers under
# ThreadSanitizer, then builds the fuzz targets and runs each one briefly over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in release sanitize tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bash scripts/fuzz-smoke.sh build/fuzz "${FUZZ_SECONDS:-10}"
