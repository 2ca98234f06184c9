#!/usr/bin/env bash
# The hand-written parts of the manual pages against the sources they describe: bootldr-tool(1)
# names every setting the window keeps (the keys of its QSettings, each a constant ...Key in
# app/).
# Usage: manualpages.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

page=$source_dir/resources/man/bootldr-tool.h2m
keys=$(grep -rhoE 'Key = QStringLiteral\("[A-Za-z]+"\)' "$source_dir/app" | cut -d'"' -f2 | sort -u)
[ -n "$keys" ] || fail "no settings keys found in app/"
for key in $keys; do
    grep -qxF ".B $key" "$page" || fail "bootldr-tool(1) does not name the setting $key"
done
echo "bootldr-tool(1) names every setting:" $keys
