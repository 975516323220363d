#!/usr/bin/env bash
# Builds everything and runs every test. Needs no display: tests that open windows
# start their own virtual one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VANTOREL_BUILD_DIR:-$root/build}"
VANTOREL_BUILD_DIR="$build_dir" bash "$root/scripts/build.sh" -DVANTOREL_BUILD_TESTS=ON -DVANTOREL_BUILD_BENCH=ON
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
