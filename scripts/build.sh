#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR); extra arguments go to the configure step.
# BUILD_TARGETS="a b" builds those targets (and what they need) alone, e.g. the programs.
# Works with make and with Ninja (CMAKE_GENERATOR=Ninja for a new build folder).
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" --log-level=WARNING "$@" >/dev/null || exit 1
targets=()
for target in ${BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
# Progress lines ("[ 42%] ..." from make, "[12/86] ..." from Ninja) are dropped; warnings and
# errors stay visible. make reads its flag from the environment, which Ninja ignores.
MAKEFLAGS="${MAKEFLAGS:+$MAKEFLAGS }--no-print-directory" \
    cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}" 2>&1 |
    grep -v -E '^(\[ *[0-9]+(%|/[0-9]+)\] )?(Built target|Automatic (MOC|UIC|RCC)|Building|Linking|Generating|Scanning|Consolidate)'
exit "${PIPESTATUS[0]}"
