#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR); extra arguments go to the configure step.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" --log-level=WARNING "$@" >/dev/null || exit 1
# Progress lines are dropped; warnings and errors stay visible.
cmake --build "$build_dir" --parallel "$(nproc)" -- --no-print-directory 2>&1 | grep -v -E '^(\[ *[0-9]+%\] )?(Built target|Automatic (MOC|UIC|RCC)|Building|Linking|Generating|Scanning|Consolidate)'
exit "${PIPESTATUS[0]}"
