#!/bin/sh
# Renders the comparison patch in ZynAddSubFX (Debian's zynaddsubfx-lv2) and in the built
# Vantorel.vst3 through one headless host and prints both real-time factors.
#   bench/compare-peer.sh [BUILD_DIR] [host options: --notes N --seconds S --rounds R --only vantorel|peer]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
[ $# -gt 0 ] && shift
host="$build/bench/host/vantorel_compare_host_artefacts/Release/vantorel_compare_host"
[ -x "$host" ] || host=$(find "$build/bench/host" -type f -name vantorel_compare_host -perm -u+x | head -n 1)
bundle=$(find "$build/Vantorel_artefacts" -maxdepth 3 -type d -name Vantorel.vst3 | head -n 1)
if [ -z "$host" ] || [ -z "$bundle" ]; then
    echo "build vantorel_compare_host and Vantorel_VST3 first (configure with -DVANTOREL_BUILD_BENCH=ON)" >&2
    exit 1
fi
[ -d /usr/lib/lv2/ZynAddSubFX.lv2 ] || echo "warning: the peer is not installed (apt-get install zynaddsubfx-lv2)" >&2
# The plug-ins keep their settings in a home of their own, not the user's.
export HOME="${TMPDIR:-/tmp}/vantorel-compare-home"
mkdir -p "$HOME"
exec "$host" "$@" "$bundle" "$here/zynaddsubfx-compare.state"
