#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libfreetype-dev libfontconfig1-dev libgl1-mesa-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils
    fonts-roboto-unhinted
)

# The fuzz build (VANTOREL_BUILD_FUZZ, see fuzz/CMakeLists.txt) also needs clang and its
# sanitizer runtimes, and ninja, with which the fuzz build runs in parallel sooner; only asked
# for with --fuzz.
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev ninja-build)
fi
# The side-by-side benchmark (bench/compare-peer.sh) renders the open peer too; only asked for
# with --compare.
if [ "${1:-}" = "--compare" ]; then
    packages+=(zynaddsubfx-lv2)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
