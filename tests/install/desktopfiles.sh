#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo, and checks that they agree with each
# other and with the project's version.
# Usage: desktopfiles.sh RESOURCES_DIR VERSION
set -euo pipefail
resources=$1 version=$2
desktop=$resources/bootldr-tool.desktop
metainfo=$resources/bootldr-tool.metainfo.xml
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$desktop"
# The component id is the desktop file's name, as the tool gives it to the window system; that
# name is not in reverse-DNS form, which the validator only advises.
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo"

grep -q "<id>bootldr-tool</id>" "$metainfo" || fail "the metainfo's id is not bootldr-tool"
grep -q '<launchable type="desktop-id">bootldr-tool.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch bootldr-tool.desktop"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "newest release in the metainfo is '$newest', the project is $version"
echo "desktop entry and metainfo valid, release $version"
