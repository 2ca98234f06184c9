#!/usr/bin/env bash
# Installs what is missing, builds, starts the virtual target and the tool connected to it.
# Pass --no-sim to start the tool alone (with a real adapter).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
bin="${BUILD_DIR:-build}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: set DISPLAY, or run under xvfb-run." >&2
    exit 1
fi

if [ "${1:-}" = "--no-sim" ]; then
    exec "$bin/bootldr-tool"
fi

link="${XDG_RUNTIME_DIR:-/tmp}/bootldr-sim-$(id -u)"
rm -f "$link"
"$bin/bootldr-sim" --link "$link" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$link"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "Virtual target on $link"

# On a first start, choose the virtual target's port; a port chosen since is kept.
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Korvanta/BootLoader.conf"
if ! grep -q '^Port=' "$conf" 2>/dev/null; then
    mkdir -p "$(dirname "$conf")"
    if grep -q '^\[General\]' "$conf" 2>/dev/null; then
        sed -i "/^\[General\]/a Port=$link" "$conf"
    else
        printf '[General]\nPort=%s\n' "$link" >> "$conf"
    fi
fi
BOOTLDR_PORTS="$link${BOOTLDR_PORTS:+:$BOOTLDR_PORTS}" "$bin/bootldr-tool"
