#!/usr/bin/env bash
# Makes the README's pictures of the window again (docs/window-zh.png, docs/window-en.png) from
# the real window under Xvfb: installs what that needs (Xvfb, a session bus, the AT-SPI bindings
# and ImageMagick), builds the programs and runs scripts/screenshots.py. Look at the pictures
# before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programs xvfb xauth dbus-daemon at-spi2-core python3-pyatspi imagemagick
BUILD_TARGETS="bootldr-tool bootldr-sim" scripts/build.sh
build="$(realpath "${BUILD_DIR:-build}")"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 scripts/screenshots.py "$build" docs
