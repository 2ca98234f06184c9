#!/usr/bin/env bash
# Builds the Debian package from a built tree, lists it, unpacks it into a temporary root and
# checks what a user gets: the programs start, each with its manual page, the desktop files, the
# icons, the licence, and dependencies that include the CJK font.
# Usage: package.sh CPACK BUILD_DIR WORK_DIR VERSION [PROGRAM_WITHOUT_OPTIONS...]
# A program without options (no --version) is only checked for libraries that resolve.
set -euo pipefail
cpack=$1 build=$2 work=$3 version=$4
shift 4
without_options=" $* "
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work"
deb=${debs[0]}

echo "== $(basename "$deb")"
dpkg-deb --field "$deb"
echo "== contents"
dpkg-deb --contents "$deb" | awk '{print $6}'

depends=$(dpkg-deb --field "$deb" Depends)
for needed in libc6 'libqt[56]core' 'libqt[56]serialport' fonts-wqy-microhei; do
    grep -Eq "(^|, )$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
share=$usr/share
for f in applications/bootldr-tool.desktop metainfo/bootldr-tool.metainfo.xml \
    icons/hicolor/scalable/apps/bootldr-tool.svg doc/bootldr-tool/LICENSE \
    doc/bootldr-tool/copyright; do
    [ -s "$share/$f" ] || fail "missing /usr/share/$f"
done
grep -q 'License: Apache-2.0' "$share/doc/bootldr-tool/copyright" || fail "copyright names no licence"
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/bootldr-tool.png
    [ -s "$png" ] || fail "missing the ${size} px icon"
    # PNG header: width and height, big-endian, at bytes 16 and 20.
    read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size} px icon is ${w}x${h}"
done

programs=("$usr"/bin/*)
[ -e "${programs[0]}" ] || fail "no programs in /usr/bin"
for program in "${programs[@]}"; do
    name=$(basename "$program")
    unresolved=$(ldd "$program" | grep 'not found' || true)
    [ -z "$unresolved" ] || fail "$name: libraries not found: $unresolved"
    if [[ $without_options == *" $name "* ]]; then
        echo "$name: libraries resolve (no --version yet)"
        continue
    fi
    out=$(timeout 60 "$program" --version 2>&1) || fail "$name --version: exit $?: $out"
    [[ $out == *"$version"* ]] || fail "$name --version says '$out', not $version"
    echo "$name --version: $out"
    [ -s "$share/man/man1/$name.1.gz" ] || fail "$name has no manual page"
    zgrep -qF -- '\-\-help' "$share/man/man1/$name.1.gz" || fail "$name's manual page lists no options"
done
for man in "$share"/man/man1/*.1.gz; do
    [ -e "$man" ] || continue
    [ -x "$usr/bin/$(basename "$man" .1.gz)" ] || fail "manual page of a missing program: $man"
done
echo "package $(basename "$deb") installs and its programs start"
