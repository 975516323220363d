#!/usr/bin/env bash
# Configures and builds into build/ (one build of the JUCE modules shared by every target).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VANTOREL_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
# Paths inside the checkout are hashed relative to it, so clones in other folders share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$jobs"
