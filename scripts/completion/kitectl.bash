# SPDX-License-Identifier: GPL-2.0-or-later
# bash completion for kitectl                                 -*- shell-script -*-
# Installed as share/bash-completion/completions/kitectl; to try it in a
# shell: source scripts/completion/kitectl.bash

_kitectl_subcommands() {
    case $1 in
        pin) echo "state enter puk change lock" ;;
        apn) echo "get set suggest" ;;
        networks) echo "current scan select auto" ;;
        system) echo "get set" ;;
        bands) echo "get set all" ;;
        radio) echo "on off" ;;
        sms) echo "list read send write send-stored delete storage smsc archive move-off" ;;
        call) echo "state dial answer hangup error-report" ;;
        card) echo "extended-errors ospds osudl osrls" ;;
        client) echo "string value" ;;
        ussd) echo "reply cancel" ;;
        usage) echo "set allow" ;;
    esac
}

_kitectl_options() {
    case "$1 $2" in
        "pin enter" | "pin puk" | "pin change" | "pin lock") echo "--force" ;;
        "apn get" | "apn set" | "apn ") echo "--context" ;;
        "radio on" | "radio off") echo "--air" ;;
        "connect "*) echo "--apn --user --password --timeout --roaming" ;;
        "sms send" | "sms write") echo "--report --smsc --class --coding --validity" ;;
        "sms delete") echo "--part" ;;
        "sms archive") echo "--csv" ;;
        "usage set") echo "--billing-day --volume --warning --cap" ;;
        "call answer") echo "--ring-timeout" ;;
        "at "*) echo "--timeout --init" ;;
    esac
}

_kitectl() {
    # Plain COMP_WORDS, so that the script needs no bash-completion helpers.
    local cword=$COMP_CWORD
    local -a words=("${COMP_WORDS[@]}")
    local cur=${words[cword]} prev=""
    ((cword > 0)) && prev=${words[cword - 1]}

    local globals="--json -log --log --card-timeout -h --help --version"
    local commands="status info pin apn networks system bands radio connect disconnect sms usage ussd call card client at monitor"
    local bands="EGSM DCS PCS G850 U2100 U1900 U1700 U17IV U850 U800 U900 U17IX"

    # Option values.
    case $prev in
        --card-timeout | --timeout | --ring-timeout | --context | --apn | --user | --password | \
            --smsc | --validity | --billing-day | --volume | --warning)
            return
            ;;
        --class)
            COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur"))
            return
            ;;
        --coding)
            COMPREPLY=($(compgen -W "auto gsm 8bit ucs2" -- "$cur"))
            return
            ;;
        --cap)
            COMPREPLY=($(compgen -W "on off" -- "$cur"))
            return
            ;;
    esac

    # The command words, skipping global options and their values.
    local i word command="" subcommand="" positionals=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --card-timeout) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                elif [[ -z $subcommand && -n $(_kitectl_subcommands "$command") ]]; then
                    subcommand=$word
                else
                    ((positionals++))
                fi
                ;;
        esac
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$globals $(_kitectl_options "$command" "$subcommand")" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    if [[ -z $subcommand && -n $(_kitectl_subcommands "$command") ]]; then
        COMPREPLY=($(compgen -W "$(_kitectl_subcommands "$command")" -- "$cur"))
        return
    fi
    case "$command $subcommand" in
        "pin lock")
            [[ $positionals -eq 0 ]] && COMPREPLY=($(compgen -W "on off" -- "$cur"))
            ;;
        "bands get")
            [[ $positionals -eq 0 ]] && COMPREPLY=($(compgen -W "$bands" -- "$cur"))
            ;;
        "bands set")
            if [[ $positionals -eq 0 ]]; then
                # A comma-separated list: complete the band after the last comma.
                local done="${cur%,*}" last="${cur##*,}"
                [[ $done == "$cur" ]] && done="" || done="$done,"
                COMPREPLY=($(compgen -P "$done" -W "$bands" -- "$last"))
                compopt -o nospace 2>/dev/null
            elif [[ $positionals -eq 1 ]]; then
                COMPREPLY=($(compgen -W "on off" -- "$cur"))
            fi
            ;;
        "networks select")
            [[ $positionals -eq 1 ]] && COMPREPLY=($(compgen -W "gsm umts" -- "$cur"))
            ;;
    esac
} &&
    complete -F _kitectl kitectl

# ex: filetype=sh
