#!/usr/bin/zsh -f
# The completions zsh lists for each LINE, in the order it shows them: one interactive zsh on a
# pseudo-terminal with the completion functions of COMPLETION_DIR, a narrow screen, descriptions
# off and the list in rows. For each LINE its entries are printed, one a line, then a line "--".
# Usage: zshcomplete.zsh COMPLETION_DIR LINE...
zmodload zsh/zpty || exit 2
setopt extended_glob
dir=$1
shift
zpty shell "env -i HOME=${TMPDIR:-/tmp} TERM=xterm PATH=${(q)PATH} BOOTLDR_PORTS=${(q)BOOTLDR_PORTS} zsh -f -i"
zpty -w shell "stty columns 40; PS1=''; PS2=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D; zstyle ':completion:*' verbose no; setopt list_rows_first; bindkey '^I' list-choices; print RE''ADY"
zpty -r -m shell out '*READY*' || exit 2
for line in "$@"; do
    zpty -w -n shell "$line"$'\t'
    out='' chunk=''
    integer tries=0
    # The list is shown, and the line drawn again below it.
    while (( tries++ < 3000 )) && [[ $out != *"$line"*$'\n'*"${line% }"* ]]; do
        if zpty -r -t shell chunk; then out+=$chunk; else sleep 0.01; fi
    done
    # Control sequences and carriage returns out; the list stands between the line's echo and
    # its redrawing.
    out=${out//$'\r'/}
    out=${out//$'\e'\[[0-9;?]#[A-Za-z]/}
    list=${out#*"$line"$'\n'}
    list=${list%"${line% }"*}
    print -rl -- ${=list} --
    zpty -w -n shell $'\x15'
done
zpty -d shell
