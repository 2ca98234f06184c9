#!/usr/bin/env bash
# scripts/run.sh as a newcomer meets it: --help answers at once, before any package is looked for
# or anything is built; --no-sim, wherever it stands, starts the window alone with the other
# arguments. apt-get, sudo, dpkg-query and cmake are stand-ins that record being called, and the
# programs are stand-ins in a build folder of the test's own.
# Usage: runscript.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "$1")
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
calls=$work/calls
# Every package is installed; configuring and building succeed at once.
for tool in apt-get sudo dpkg-query cmake; do
    cat >"$work/bin/$tool" <<STUB
#!/usr/bin/env bash
echo "$tool \$*" >>"$calls"
[ "$tool" = dpkg-query ] && printf 'install ok installed'
exit 0
STUB
done
for program in bootldr-tool bootldr-sim; do
    cat >"$work/build/$program" <<STUB
#!/usr/bin/env bash
echo "$program \$*" >>"$calls"
STUB
done
chmod +x "$work"/bin/* "$work"/build/*
export PATH="$work/bin:$PATH" BUILD_DIR="$work/build" DISPLAY=:0 XDG_RUNTIME_DIR="$work"

# run ARGUMENT...: runs scripts/run.sh with these arguments; sets out and status.
run() {
    : >"$calls"
    out=$(cd "$work" && timeout 30 "$source_dir/scripts/run.sh" "$@" 2>&1)
    status=$?
}

for help in --help -h; do
    run --lang en "$help"
    [ "$status" -eq 0 ] || fail "run.sh $help: exit $status"
    [[ $out == Usage:*--no-sim* ]] || fail "run.sh $help does not show the usage: $out"
    [ ! -s "$calls" ] || fail "run.sh $help did more than show the usage: $(cat "$calls")"
done

run --lang en --no-sim fw.hex
[ "$status" -eq 0 ] || fail "run.sh --lang en --no-sim fw.hex: exit $status: $out"
grep -qxF "bootldr-tool --lang en fw.hex" "$calls" ||
    fail "--no-sim after other arguments: the window got something else: $(cat "$calls")"
! grep -q "^bootldr-sim" "$calls" || fail "--no-sim after other arguments started the virtual target"
grep -q "^dpkg-query" "$calls" || fail "run.sh did not look for its packages"

[[ $failed -eq 0 ]] && echo "run.sh: usage at once, --no-sim wherever it stands"
exit $failed
