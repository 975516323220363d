#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) into a
# build folder of their own and runs every seed of fuzz/corpus through its target once. Fails on
# any report, crash or hang. Needs clang and its sanitizer runtimes (scripts/setup.sh --fuzz).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VANTOREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${VANTOREL_FUZZ_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The fuzz build carries debug information; without this ccache would key every object on the
# build folder, and a clone in another folder would compile everything again.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

names=(state patch pattern settings)
targets=()
for name in "${names[@]}"; do
    targets+=("vantorel_${name}_fuzzer")
done

# Ninja compiles every library's objects as soon as the compiler is free, where make would wait
# for the instrumented JUCE modules before starting on the project's own files; a folder
# configured before keeps its generator.
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then
    generator=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" "${generator[@]}" -DVANTOREL_BUILD_FUZZ=ON \
    -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF -DVANTOREL_BUILD_TOOLS=OFF
cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"

# Each seed is one run of its target (libFuzzer runs files given by name once each and writes
# nothing); the targets make their own temporary home.
for name in "${names[@]}"; do
    seeds=("$root/fuzz/corpus/$name"/*)
    echo "Seeds of the $name fuzzer: ${#seeds[@]}"
    "$build_dir/fuzz/vantorel_${name}_fuzzer" -timeout=60 "${seeds[@]}" > "$build_dir/seeds-$name.log" 2>&1 || {
        cat "$build_dir/seeds-$name.log"
        echo "The $name fuzzer failed on its seeds" >&2
        exit 1
    }
done
