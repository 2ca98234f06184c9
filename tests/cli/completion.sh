#!/usr/bin/env bash
# bash's completion of bootldr, run on partial command lines as bash would (COMP_WORDS and
# COMP_CWORD set, the function called): commands, options and their values, ports from
# "bootldr ports", files; and every command and option the program's help lists is offered.
# Usage: completion.sh COMPLETION_FILE BOOTLDR
set -uo pipefail
completion=$(realpath "$1") bootldr=$(realpath "$2")
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$bootldr" "$work/bin/bootldr"
export PATH="$work/bin:$PATH" BOOTLDR_PORTS="$work/portA:$work/portB" LC_ALL=C.UTF-8 LANGUAGE=
unset BOOTLDR_PORT
cd "$work" && touch fw.hex fw.srec "fw 2.hex" notes.txt
# shellcheck source=/dev/null
source "$completion"

# complete LINE: the completions bash offers for LINE (its last word being completed), one a line.
complete_line() {
    local line=$1
    # As bash splits it: '=' is a word of its own (COMP_WORDBREAKS).
    read -r -a COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _bootldr
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect LINE WORD...: every WORD is offered for LINE.
expect() {
    local line=$1 offered
    shift
    offered=$(complete_line "$line")
    for word in "$@"; do
        grep -qxF -- "$word" <<<"$offered" || fail "'$line' does not offer '$word' (offers: $(tr '\n' ' ' <<<"$offered"))"
    done
}

# exactly LINE WORD...: the words offered for LINE are these and no others.
exactly() {
    local line=$1 offered wanted
    shift
    offered=$(complete_line "$line")
    wanted=$(printf '%s\n' "$@" | sort)
    [[ $offered == "$wanted" ]] || fail "'$line' offers '$(tr '\n' ' ' <<<"$offered")', not '$*'"
}

commands=$(bootldr --help | sed -n '/^Commands:/,/^$/p' | grep -oE '^  [a-z-]+  ' | tr -d ' ')
[[ -n $commands ]] || fail "no commands in bootldr --help"
# shellcheck disable=SC2086
exactly "bootldr " $commands
exactly "bootldr w" write
exactly "bootldr --la" --lang
exactly "bootldr --lang " en zh
exactly "bootldr --lang=z" zh
expect "bootldr -p " "$work/portA" "$work/portB"
expect "bootldr --port $work/portA -p " "$work/portB"
exactly "bootldr write --type f" flash
exactly "bootldr -p x write --clock x" xtal24m
exactly "bootldr uart --clock " default rc24m xtal24m dpll48m
exactly "bootldr -b 115200 uart 15" 1500000
exactly "bootldr otp-test 0x1F800000 4 --mode " ones random
exactly "bootldr write --verify fw" fw.hex fw.srec "fw 2.hex"
expect "bootldr read 0x1000 16 -" -o --output --json

# Every option of every command's help is offered after the command.
for command in $commands; do
    options=$(bootldr "$command" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
    # shellcheck disable=SC2086
    expect "bootldr $command --" $options
done

[[ $failed -eq 0 ]] && echo "bash completion offers commands, options, values, ports and files"
exit $failed
