#!/usr/bin/env bash
# Renders the PNG images and the Windows icon from their SVG sources in svg/.
# The results are committed, so a build needs no converter; run this after editing an SVG.
# Needs rsvg-convert (Debian package librsvg2-bin) and python3.
set -euo pipefail
cd "$(dirname "$0")"

size=200  # px, the style sheet scales the images down to their boxes
images=(
    minimize minimize_hover close close_hover
    checkbox checkbox_checked checkbox_disabled
    radio radio_checked radio_disabled
    arrow_up arrow_up_disabled arrow_down arrow_down_disabled
)
for name in "${images[@]}"; do
    rsvg-convert -w "$size" -h "$size" -o "png/$name.png" "svg/$name.svg"
done

icon_size=128  # px
rsvg-convert -w "$icon_size" -h "$icon_size" -o png/bootldr-tool.png svg/bootldr-tool.svg

# Windows icon: one 128 x 128, 32-bit image stored as PNG.
python3 - png/bootldr-tool.png bootldr-tool.ico "$icon_size" <<'PY'
import struct, sys
png = open(sys.argv[1], "rb").read()
size = int(sys.argv[3])
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), 6 + 16)
open(sys.argv[2], "wb").write(header + entry + png)
PY
