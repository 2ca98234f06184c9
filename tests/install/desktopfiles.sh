#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo, and checks that they agree with each
# other, with the reverse-DNS id and with the project's version; the entry takes image files of
# types that are defined (by the tool's MIME package or the system's database), and job files:
# the MIME database built from the package gives their type to a file named *.bljob.
# Usage: desktopfiles.sh RESOURCES_DIR APP_ID VERSION
set -euo pipefail
resources=$1 id=$2 version=$3
desktop=$resources/$id.desktop
metainfo=$resources/$id.metainfo.xml
mime=$resources/$id.mime.xml
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "newest release in the metainfo is '$newest', the project is $version"

grep -qE '^Exec=bootldr-tool %F$' "$desktop" || fail "the desktop entry's Exec takes no files (%F)"
grep -qE '^Keywords=.+' "$desktop" || fail "the desktop entry has no Keywords"
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' ')
[ -n "$types" ] || fail "the desktop entry names no MimeType"
system_types=/usr/share/mime/packages/freedesktop.org.xml
for type in $types; do
    grep -q "<mime-type type=\"$type\">" "$mime" ||
        { [ -f "$system_types" ] && grep -q "<mime-type type=\"$type\">" "$system_types"; } ||
        fail "MIME type $type is defined neither by $mime nor by the system"
done
job_type=application/x-bootldr-job
[[ " $types " == *" $job_type "* ]] || fail "the desktop entry does not take job files ($job_type)"
if command -v update-mime-database >/dev/null; then
    database=$(mktemp -d)
    trap 'rm -rf "$database"' EXIT
    mkdir -p "$database/mime/packages"
    cp "$mime" "$database/mime/packages/$id.xml"
    update-mime-database "$database/mime" >/dev/null 2>&1 || fail "update-mime-database refuses $mime"
    grep -qxF "50:$job_type:*.bljob" "$database/mime/globs2" ||
        fail "the MIME database built from $mime does not give *.bljob the type $job_type"
fi
echo "desktop entry and metainfo valid, release $version, MIME types:$types"
