#!/usr/bin/env bash
# Installs what the Qt 5 programs need, builds the programs alone (no tests, benchmarks, manual
# pages or icons: scripts/test.sh builds everything), starts the virtual target and the tool
# connected to it. Pass --no-sim to start the tool alone (with a real adapter). Other arguments go
# to the tool, e.g. --lang en, or image files for its list.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
scripts/setup.sh --programs
BUILD_TARGETS="bootldr-tool bootldr bootldr-sim" scripts/build.sh
bin="$(realpath "${BUILD_DIR:-build}")"
# The tool runs where it was asked for: file names given to it are read from there.
cd "$here"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: set DISPLAY, or run under xvfb-run." >&2
    exit 1
fi

if [ "${1:-}" = "--no-sim" ]; then
    shift
    exec "$bin/bootldr-tool" "$@"
fi

link="${XDG_RUNTIME_DIR:-/tmp}/bootldr-sim-$(id -u)"
rm -f "$link"
"$bin/bootldr-sim" --link "$link" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$link"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "Virtual target on $link"

# The tool starts on the virtual target's port, whatever port was saved before.
BOOTLDR_PORT="$link" "$bin/bootldr-tool" "$@"
