# bash completion for bootldr: commands, options, their values (memory types, clock sources,
# rates, languages) and the ports from "bootldr ports", by path and by what they are (all-usb,
# usb-serial:SERIAL, usb-path:LOCATION).

_bootldr_ports()
{
    local line word
    printf '%s\n' all-usb
    while read -r line; do
        [[ -n $line ]] || continue
        printf '%s\n' "${line%% *}"
        # An adapter's identities, as -p takes them: "..., usb-serial:0001, usb-path:1-1.2:1.0".
        for word in ${line#* }; do
            word=${word%,}
            [[ $word == usb-serial:?* || $word == usb-path:?* ]] && printf '%s\n' "$word"
        done
    done < <(command bootldr --lang en ports 2>/dev/null)
}

# The completions compgen gives for its arguments, one a line (names with blanks stay whole).
_bootldr_reply()
{
    mapfile -t COMPREPLY < <(compgen "$@")
}

_bootldr()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --option=value arrives as three words: the option, "=" and the value.
    if [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local commands="ports ping detect reg-read reg-write read write verify erase boot otp-test uart run report help"
    local global="-p --port -b --baud --before --after --lang --trace --json -q --quiet --retries -h --help --version"
    local rates="1200 4800 9600 19200 56000 115200 128000 230400 256000 512000 1000000 1500000"
    local with_value="-p|--port|-b|--baud|--before|--after|--lang|--retries|-o|--output|--type|--key|--key-file|--fast-baud|--clock|--mode|--msb|--lsb|--report|--serial|--since|--outcome"

    # The command: the first word that is neither an option nor an option's value.
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        local word=${COMP_WORDS[i]}
        if [[ $word == @($with_value) ]]; then
            ((i++))
            [[ ${COMP_WORDS[i]} == = ]] && ((i++))
            # A value that bash split at its colons (usb-serial:0001): all of its pieces.
            while [[ ${COMP_WORDS[i + 1]-} == : ]]; do ((i += 2)); done
        elif [[ $word != -* && $word != = ]]; then
            command=$word
            break
        fi
    done

    # A port's identity holds colons, where bash splits words: it is completed as typed, and the
    # replies lose what stands before the last colon, which bash keeps.
    local typed=${COMP_LINE:0:COMP_POINT}
    typed=${typed##*[[:space:]]}
    local before=${COMP_LINE:0:COMP_POINT-${#typed}}
    before=${before%"${before##*[![:space:]]}"}
    if [[ $typed == --port=* || ${before##*[[:space:]]} == @(-p|--port) ]]; then
        typed=${typed#--port=}
        _bootldr_reply -W "$(_bootldr_ports)" -- "$typed"
        if [[ $typed == *:* ]]; then
            local kept=${typed%"${typed##*:}"} i
            for i in "${!COMPREPLY[@]}"; do
                COMPREPLY[i]=${COMPREPLY[i]#"$kept"}
            done
        fi
        return
    fi

    case $prev in
    -b | --baud)
        _bootldr_reply -W "auto $rates" -- "$cur"
        return
        ;;
    --fast-baud)
        _bootldr_reply -W "$rates" -- "$cur"
        return
        ;;
    --before | --after)
        _bootldr_reply -W "none rts-reset-dtr-boot dtr-reset-rts-boot dtr-reset rts-reset" -- "$cur"
        return
        ;;
    --lang)
        _bootldr_reply -W "en zh" -- "$cur"
        return
        ;;
    --type)
        _bootldr_reply -W "ram flash otp" -- "$cur"
        return
        ;;
    --clock)
        _bootldr_reply -W "default rc24m xtal24m dpll48m" -- "$cur"
        return
        ;;
    --mode)
        _bootldr_reply -W "ones random" -- "$cur"
        return
        ;;
    -o | --output | --key-file | --report)
        _bootldr_reply -f -- "$cur"
        compopt -o filenames 2>/dev/null
        return
        ;;
    --outcome)
        _bootldr_reply -W "pass fail completed error-status bad-response no-answer timed-out port-error port-lost no-port verify-failed cancelled unconfirmed usage output-error" -- "$cur"
        return
        ;;
    --key | --msb | --lsb | --retries | --serial | --since)
        return
        ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            _bootldr_reply -W "$global" -- "$cur"
        else
            _bootldr_reply -W "$commands" -- "$cur"
        fi
        return
    fi

    local options=""
    case $command in
    help)
        [[ $cur == -* ]] || _bootldr_reply -W "${commands% help}" -- "$cur"
        return
        ;;
    reg-read | reg-write) options="--msb --lsb" ;;
    read) options="-o --output" ;;
    write) options="--type --key --key-file --verify --boot --fast-baud --clock" ;;
    verify) options="--type --key --key-file" ;;
    otp-test) options="--mode" ;;
    uart) options="--clock" ;;
    run) options="--report --loop --quota --operator --batch --work-order --on-pass --on-fail" ;;
    report) options="--serial --since --outcome" ;;
    esac
    if [[ $cur == -* ]]; then
        _bootldr_reply -W "$options $global" -- "$cur"
        return
    fi
    case $command in
    write | verify | run | report)
        _bootldr_reply -f -- "$cur"
        compopt -o filenames 2>/dev/null
        ;;
    uart)
        _bootldr_reply -W "$rates" -- "$cur"
        ;;
    esac
}

complete -F _bootldr bootldr
