#!/usr/bin/env bash
# Configures and builds into build/ (one build of the JUCE modules shared by every target).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VANTOREL_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$jobs"
