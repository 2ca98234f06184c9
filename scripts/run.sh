#!/usr/bin/env bash
# Installs what the Qt 5 programs need, builds the programs alone (no tests, benchmarks, manual
# pages or icons: scripts/test.sh builds everything), starts the virtual target and the tool
# connected to it. --no-sim, wherever it stands, starts the tool alone (with a real adapter).
# Other arguments go to the tool, e.g. --lang en, or image files for its list.
set -euo pipefail

usage() {
    cat <<'TEXT'
Usage: scripts/run.sh [--no-sim] [TOOL ARGUMENTS...]

Installs the Debian packages the Qt 5 programs need (through sudo when not run as root), builds
bootldr-tool, bootldr and bootldr-sim into build/ (or $BUILD_DIR), starts the virtual target
bootldr-sim on a pseudo-terminal and the window bootldr-tool on its port.

  --no-sim     start the window alone, for a real adapter (wherever it stands)
  -h, --help   show this help and do nothing else

Other arguments go to bootldr-tool: --lang en|zh, image files or a job file (.bljob) to open.
The window needs a display; without one, run this under xvfb-run.
TEXT
}

sim=yes
tool_arguments=()
for argument in "$@"; do
    case $argument in
    -h | --help)
        usage
        exit 0
        ;;
    --no-sim) sim=no ;;
    *) tool_arguments+=("$argument") ;;
    esac
done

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

if [ $sim = no ]; then
    exec "$bin/bootldr-tool" "${tool_arguments[@]}"
fi

link="${XDG_RUNTIME_DIR:-/tmp}/bootldr-sim-$(id -u)"
rm -f "$link"
"$bin/bootldr-sim" --link "$link" >/dev/null &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -f "$link"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "Virtual target on $link"

# The tool starts on the virtual target's port, whatever port was saved before.
BOOTLDR_PORT="$link" "$bin/bootldr-tool" "${tool_arguments[@]}"
