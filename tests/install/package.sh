#!/usr/bin/env bash
# Builds the Debian package from a built tree, lists it, unpacks it into a temporary root and
# checks what a user gets: the programs start and name themselves, each with a manual page that
# has examples, the job file's manual page with the schema it names, the desktop files under the
# reverse-DNS id, the MIME types (job files among them), the icons, the shell completions, the
# copyright record and Debian's changelog, and dependencies that include the CJK font, Qt's
# translations and its SQLite driver, and recommend bash-completion. lintian (--pedantic: no tag
# but informational ones) and appstreamcli judge the package where they are installed.
# Usage: package.sh CPACK BUILD_DIR WORK_DIR VERSION APP_ID [PROGRAM_WITHOUT_OPTIONS...]
# A program without options (no --version) is only checked for libraries that resolve.
set -euo pipefail
cpack=$1 build=$2 work=$3 version=$4 id=$5
shift 5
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
for needed in libc6 'libqt[56]core' 'libqt[56]serialport' 'libqt[56]sql[56]-sqlite' \
    fonts-wqy-microhei '(qttranslations5|qt6-translations)-l10n'; do
    grep -Eq "(^|, )$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
recommends=$(dpkg-deb --field "$deb" Recommends)
grep -Eq "(^|, )bash-completion" <<<"$recommends" || fail "Recommends lacks bash-completion: $recommends"

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
share=$usr/share
for f in "applications/$id.desktop" "metainfo/$id.metainfo.xml" "mime/packages/$id.xml" \
    icons/hicolor/scalable/apps/bootldr-tool.svg doc/bootldr-tool/copyright \
    bootldr-tool/bootldr-job.schema.json man/man5/bootldr-job.5.gz \
    doc/bootldr-tool/changelog.Debian.gz bash-completion/completions/bootldr \
    zsh/vendor-completions/_bootldr fish/vendor_completions.d/bootldr.fish; do
    [ -s "$share/$f" ] || fail "missing /usr/share/$f"
done
grep -q 'License: Apache-2.0' "$share/doc/bootldr-tool/copyright" || fail "copyright names no licence"
grep -qE '^Copyright: [0-9]{4}' "$share/doc/bootldr-tool/copyright" || fail "copyright has no years"
zcat "$share/doc/bootldr-tool/changelog.Debian.gz" | head -1 | grep -qF "bootldr-tool ($version-" ||
    fail "Debian's changelog does not begin with $version"
grep -q '<glob pattern="\*.bljob"/>' "$share/mime/packages/$id.xml" || fail "no MIME type for job files"
# The job file's page: its keys, an example, and the schema where the package puts it.
page=$share/man/man5/bootldr-job.5.gz
for section in KEYS EXAMPLE FILES; do
    zgrep -qxF ".SH $section" "$page" || fail "bootldr-job(5) has no $section"
done
zgrep -qF '/usr/share/bootldr\-tool/bootldr\-job.schema.json' "$page" ||
    fail "bootldr-job(5) does not name the schema where the package puts it"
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
    [[ $out == "$name $version" ]] || fail "$name --version says '$out', not '$name $version'"
    echo "$name --version: $out"
    page=$share/man/man1/$name.1.gz
    [ -s "$page" ] || fail "$name has no manual page"
    zgrep -qF -- '\-\-help' "$page" || fail "$name's manual page lists no options"
    zgrep -q '^\.SH EXAMPLES' "$page" || fail "$name's manual page has no examples"
    zgrep -qi "^\.TH \"\?$name\"\? " "$page" || fail "$name's manual page is titled otherwise"
done
page=$share/man/man1/bootldr.1.gz
for section in COMMANDS '"EXIT STATUS"' ENVIRONMENT FILES; do
    zgrep -qF ".SH $section" "$page" || fail "bootldr's manual page has no $section"
done
for command in ports ping detect reg-read reg-write read write verify erase boot otp-test uart run; do
    zgrep -qF ".SS \"${command//-/\\-}" "$page" || fail "bootldr's manual page has no command $command"
done

if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli"
fi
if command -v lintian >/dev/null; then
    # Every tag shown; errors, warnings and pedantic tags fail.
    status=0
    judged=$(lintian --display-info --pedantic --fail-on error,warning,pedantic "$deb" 2>&1) ||
        status=$?
    grep -v 'running with root privileges' <<<"$judged" || true
    [ "$status" -eq 0 ] || fail "lintian found errors, warnings or pedantic tags"
    echo "lintian --pedantic: no error, no warning, no pedantic tag"
else
    echo "lintian is not installed: the package is not judged by it"
fi
# bootldr(1) names the rate memory, among its files and in its environment.
zgrep -qF 'bootldr/rates.json' "$share/man/man1/bootldr.1.gz" || fail "bootldr(1) does not name rates.json"
zgrep -qF 'XDG_STATE_HOME' "$share/man/man1/bootldr.1.gz" || fail "bootldr(1) does not name XDG_STATE_HOME"
for man in "$share"/man/man1/*.1.gz; do
    [ -e "$man" ] || continue
    [ -x "$usr/bin/$(basename "$man" .1.gz)" ] || fail "manual page of a missing program: $man"
done
echo "package $(basename "$deb") installs and its programs start"
