#!/usr/bin/env bash
# bootldr's completion in bash, zsh and fish. bash's is run on partial command lines as bash would
# (COMP_WORDS and COMP_CWORD set, the function called): commands, options and their values, ports
# from "bootldr ports" by path and by identity, files; and every command and option the
# program's help lists is offered. zsh's list is read from an interactive zsh on a
# pseudo-terminal (rates slowest first, as the target's table has them), fish's from its
# "complete -C". A shell that is not installed is skipped with a message.
# Usage: completion.sh COMPLETION_DIR BOOTLDR
set -uo pipefail
completions=$(realpath "$1") bootldr=$(realpath "$2")
completion=$completions/bootldr.bash
here=$(dirname "$(realpath "$0")")
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
# The program, with a USB adapter added to what "bootldr ports" lists (the machine may have none).
cat >"$work/bin/bootldr" <<WRAPPER
#!/usr/bin/env bash
if [[ \$* == "--lang en ports" ]]; then
    echo "/dev/ttyUSB7  CP2102 USB to UART Bridge, usb-serial:0001, usb-path:1-1.2:1.0 (default)"
fi
exec "$bootldr" "\$@"
WRAPPER
chmod +x "$work/bin/bootldr"
export PATH="$work/bin:$PATH" BOOTLDR_PORTS="$work/portA:$work/portB" LC_ALL=C.UTF-8 LANGUAGE=
unset BOOTLDR_PORT
cd "$work" && touch fw.hex fw.srec "fw 2.hex" notes.txt
# shellcheck source=/dev/null
source "$completion"

# complete LINE: the completions bash offers for LINE (its last word being completed), one a line.
complete_line() {
    local line=$1
    # As bash splits it: '=' and ':' are words of their own (COMP_WORDBREAKS).
    local split=${line//=/ = }
    read -r -a COMP_WORDS <<<"${split//:/ : }"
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
expect "bootldr -p " "$work/portA" "$work/portB" /dev/ttyUSB7 all-usb usb-serial:0001 usb-path:1-1.2:1.0
expect "bootldr --port $work/portA -p " "$work/portB"
exactly "bootldr -p a" all-usb
exactly "bootldr -p usb-s" usb-serial:0001
exactly "bootldr -p usb-serial:" 0001
exactly "bootldr --port=usb-path:1-1.2:" 1.0
exactly "bootldr -p usb-serial:0001 -b 15" 1500000
exactly "bootldr -p usb-path:1-1.2:1.0 wr" write
exactly "bootldr help w" write
exactly "bootldr write --type f" flash
exactly "bootldr -p x write --clock x" xtal24m
exactly "bootldr uart --clock " default rc24m xtal24m dpll48m
exactly "bootldr -b 115200 uart 15" 1500000
exactly "bootldr otp-test 0x1F800000 4 --mode " ones random
exactly "bootldr write --verify fw" fw.hex fw.srec "fw 2.hex"
expect "bootldr read 0x1000 16 -" -o --output --json
# The outcomes bootldr report takes, as its refusal of another lists them.
outcomes=$(bootldr --lang en report notes.txt --outcome x 2>&1 | grep -oE 'one of .*' | cut -c8- | tr -d ',')
[[ -n $outcomes ]] || fail "bootldr report --outcome x names no outcomes"
# shellcheck disable=SC2086
exactly "bootldr report --outcome " $outcomes
exactly "bootldr report --outcome=v" verify-failed

# Every option of every command's help, and every global option, is offered after the command.
global=$(bootldr --help | sed -n '/^Options:/,/^$/p' | grep -oE '^  (-[a-z], )?--[a-z-]+' |
    grep -oE -- '--[a-z-]+')
[[ -n $global ]] || fail "no global options in bootldr --help"
for command in ${commands/help/}; do
    options=$(bootldr "$command" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
    # shellcheck disable=SC2086
    expect "bootldr $command --" $options $global
done
[[ $failed -eq 0 ]] && echo "bash completion offers commands, options, values, ports and files"

rates="1200 4800 9600 19200 56000 115200 128000 230400 256000 512000 1000000 1500000"
if command -v zsh >/dev/null; then
    lines=("bootldr -b " "bootldr uart " "bootldr write --fast-baud " "bootldr help " "bootldr -p "
        "bootldr run --lo" "bootldr report --ou")
    zsh_lists=$(zsh -f "$here/zshcomplete.zsh" "$completions" "${lines[@]}")
    # zsh_list N: the N-th line's list, one entry a line.
    zsh_list() { awk -v n="$1" '$0 == "--" { i++; next } i == n' <<<"$zsh_lists"; }
    [[ $(zsh_list 0 | tr '\n' ' ') == "auto $rates " ]] ||
        fail "zsh lists the rates of -b as: $(zsh_list 0 | tr '\n' ' ')"
    for n in 1 2; do
        [[ $(zsh_list $n | tr '\n' ' ') == "$rates " ]] ||
            fail "zsh lists the rates of '${lines[n]}' as: $(zsh_list $n | tr '\n' ' ')"
    done
    # shellcheck disable=SC2086
    [[ $(zsh_list 3 | sort | tr '\n' ' ') == "$(printf '%s\n' ${commands/help/} | sort | tr '\n' ' ')" ]] ||
        fail "zsh lists after help: $(zsh_list 3 | tr '\n' ' ')"
    for port in all-usb usb-serial:0001 usb-path:1-1.2:1.0 "$work/portA"; do
        zsh_list 4 | grep -qxF -- "$port" || fail "zsh does not list $port for -p: $(zsh_list 4 | tr '\n' ' ')"
    done
    [[ $(zsh_list 5) == --loop ]] || fail "zsh lists for 'bootldr run --lo': $(zsh_list 5 | tr '\n' ' ')"
    [[ $(zsh_list 6) == --outcome ]] || fail "zsh lists for 'bootldr report --ou': $(zsh_list 6 | tr '\n' ' ')"
    [[ $failed -eq 0 ]] && echo "zsh completion lists rates in order, commands after help and ports"
else
    echo "zsh is not installed: its completion is not tried"
fi

if command -v fish >/dev/null; then
    # fish_complete LINE: fish's completions for LINE, without their descriptions.
    fish_complete() {
        fish --no-config -c "source $completions/bootldr.fish; complete -C '$1'" | cut -f1
    }
    [[ $(fish_complete "bootldr -b " | grep -vx auto | tr '\n' ' ') == "$rates " ]] ||
        fail "fish completes -b with: $(fish_complete "bootldr -b " | tr '\n' ' ')"
    for port in all-usb usb-serial:0001 usb-path:1-1.2:1.0 "$work/portA"; do
        fish_complete "bootldr -p " | grep -qxF -- "$port" || fail "fish does not offer $port for -p"
    done
    fish_complete "bootldr help " | grep -qx write || fail "fish offers no command after help"
    fish_complete "bootldr write --" | grep -qx -- --fast-baud || fail "fish offers no write options"
    fish_complete "bootldr report --outcome " | grep -qx -- verify-failed ||
        fail "fish offers no outcomes for report --outcome"
    [[ $failed -eq 0 ]] && echo "fish completion offers rates, ports, commands after help and options"
else
    echo "fish is not installed: its completion is not tried"
fi
exit $failed
