# bash completion for calyx-cli                            -*- shell-script -*-

_calyx_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local commands="list info doctor get set save load revert diff regs poke update fleet identity history report"
    local options="--ports --port --serial --base --mode --json --record --help"

    case $prev in
        --port)
            COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur"))
            return
            ;;
        --mode)
            COMPREPLY=($(compgen -W "user manufacturing developer" -- "$cur"))
            return
            ;;
        --base | --dir)
            _filedir -d
            return
            ;;
        --record)
            _filedir
            return
            ;;
        --ports | --serial | --name | --type | --assembly | --serial-number)
            # Free text: a pattern with %1, a serial number, identity fields.
            return
            ;;
    esac
    $split && return

    # The command is the first word that is neither an option nor the value
    # of one.
    local i command="" subcommand="" arguments=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --ports | --port | --serial | --base | --dir | --record | --mode | --name | --type | --assembly | --serial-number)
                ((i++))
                ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    if [[ -z $subcommand ]]; then
                        subcommand=${words[i]}
                    fi
                    arguments=$((arguments + 1))
                fi
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case $command in
        diff)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--defaults $options" -- "$cur"))
            elif ((arguments < 2)); then
                _filedir
            fi
            ;;
        history)
            COMPREPLY=($(compgen -W "--serial --json --help" -- "$cur"))
            ;;
        save | load)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$options" -- "$cur"))
            elif ((arguments == 0)); then
                _filedir
            fi
            ;;
        update)
            COMPREPLY=($(compgen -W "--force --yes --allow-older --model $options" -- "$cur"))
            ;;
        fleet)
            if ((arguments == 0)); then
                if [[ $cur == -* ]]; then
                    COMPREPLY=($(compgen -W "$options" -- "$cur"))
                else
                    COMPREPLY=($(compgen -W "list update apply revert check enforce" -- "$cur"))
                fi
            elif [[ $cur == -* ]]; then
                case $subcommand in
                    update) COMPREPLY=($(compgen -W "--force --yes --allow-older --skip-live $options" -- "$cur")) ;;
                    enforce) COMPREPLY=($(compgen -W "--yes --allow-older --skip-live $options" -- "$cur")) ;;
                    *) COMPREPLY=($(compgen -W "$options" -- "$cur")) ;;
                esac
            elif [[ $subcommand == apply || $subcommand == check || $subcommand == enforce ]] && ((arguments == 1)); then
                _filedir
            fi
            ;;
        report)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--dir $options" -- "$cur"))
            elif ((arguments == 0)); then
                _filedir
            fi
            ;;
        doctor)
            COMPREPLY=($(compgen -W "--udev-rule $options" -- "$cur"))
            ;;
        identity)
            COMPREPLY=($(compgen -W "--name --type --assembly --serial-number $options" -- "$cur"))
            ;;
        *)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$options" -- "$cur"))
            fi
            ;;
    esac
} &&
    complete -F _calyx_cli calyx-cli

# ex: filetype=sh
