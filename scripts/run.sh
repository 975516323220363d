#!/usr/bin/env bash
# Builds the standalone program and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VANTOREL_BUILD_DIR:-$root/build}"
VANTOREL_BUILD_DIR="$build_dir" bash "$root/scripts/build.sh" -DVANTOREL_BUILD_TESTS=OFF
exec "$build_dir/Vantorel_artefacts/Release/Standalone/Vantorel" "$@"
