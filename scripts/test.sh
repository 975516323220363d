#!/usr/bin/env bash
# Builds everything and runs every test. Needs no display: tests that open windows
# start their own virtual one. Then builds the fuzz targets with clang and runs their seeds
# (scripts/fuzz-seeds.sh); VANTOREL_SKIP_FUZZ=1 leaves that out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VANTOREL_BUILD_DIR:-$root/build}"
fuzz="${VANTOREL_SKIP_FUZZ:-0}"
[ "$fuzz" = 1 ] || bash "$root/scripts/setup.sh" --fuzz
VANTOREL_BUILD_DIR="$build_dir" bash "$root/scripts/build.sh" -DVANTOREL_BUILD_TESTS=ON -DVANTOREL_BUILD_BENCH=ON
(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
[ "$fuzz" = 1 ] || bash "$root/scripts/fuzz-seeds.sh"
