#!/usr/bin/env bash
# Kills a program at every open, write, fsync, link and rename of its run (strace injects SIGKILL
# at the Nth call of each) and checks that every output is then either the old file or the
# complete new one, and that no partial temporary is left; a complete temporary left by a kill
# just before its rename ("<output>.<process id>.tmp") is counted and allowed. Also checks that
# each rename of a process follows an fsync of its own that no earlier rename used.
#   bash scripts/kill_sweep.sh [--calls CALL,...] [--set FILE,...] [--next WORD,...] [--again]
#        [INPUT ...] -- PROGRAM [ARGUMENT ...]
# The program runs in a folder holding copies of the inputs (files or folders). Its outputs are
# the files a complete run adds or changes there; before each killed run they hold an old text
# of their own. --calls sweeps only those system calls. --set names outputs that are replaced
# together, in the order they are put in place: after a kill they are all old or all new, or, for
# a kill between two of their renames, the first ones new and each of the others old with its
# complete new temporary beside it (counted as "between renames"). --next runs another command
# (its words separated by commas) in the folder after each kill and checks that every set is then
# all old or all new, none of its temporaries left: the next run finishes a set a kill left
# between its renames. --again runs the program once more after each kill (after --next) and
# checks that it then writes every output new and leaves no temporary: nothing a killed run left
# blocks the next one. With either, other files a kill leaves (a marker naming a set, a lock) are
# counted and allowed, and the next run must remove them.
set -uo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"
calls=(openat write fsync linkat rename renameat renameat2)
sets=()
next=()
again=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in
    --calls) IFS=, read -r -a calls <<<"$2"; shift 2 ;;
    --set) sets+=("$2"); shift 2 ;;
    --next) IFS=, read -r -a next <<<"$2"; shift 2 ;;
    --again) again=1; shift ;;
    *) cp -a "$1" "$work/inputs/" || exit 2; shift ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: kill_sweep.sh [--calls CALL,...] [--set FILE,...] [--next WORD,...] [--again]" \
        "[INPUT ...] -- PROGRAM [ARGUMENT ...]" >&2
    exit 2
fi
shift
inputs="$work/inputs"
command -v strace >/dev/null || { echo "kill_sweep.sh: strace is not installed" >&2; exit 2; }

# The output a temporary's name stands for, or nothing when the name is not a temporary's.
output_of() {
    [[ "$1" =~ ^(.*)\.[0-9]+\.tmp$ ]] && echo "${BASH_REMATCH[1]}"
}

# The complete run: its new and changed files are the outputs.
cp -a "$inputs" "$work/new"
(cd "$work/new" && "$@" >/dev/null 2>&1)
mapfile -t outputs < <(cd "$work/new" && find . -type f | sort | while read -r file; do
    cmp -s "$file" "$inputs/$file" || echo "${file#./}"
done)
if [ ${#outputs[@]} -eq 0 ]; then
    echo "kill_sweep.sh: the program wrote nothing" >&2
    exit 1
fi
cp -a "$inputs" "$work/old"
for file in "${outputs[@]}"; do
    mkdir -p "$work/old/$(dirname "$file")"
    echo "old $file" >"$work/old/$file"
done

(cd "$work/new" && strace -f -qq -o "$work/trace" -e trace="$(IFS=,; echo "${calls[*]}")" "$@" \
    >/dev/null 2>&1)

failures=0
# Each rename of a process follows an fsync of that process that no earlier rename used.
unsynced="$(awk '{ pid = ($1 ~ /^[0-9]+$/) ? $1 : 0; call = (pid ? $2 : $1) }
    call ~ /^fsync\(/ { synced[pid]++ }
    call ~ /^rename(at2?)?\(/ { if (synced[pid] > 0) synced[pid]--; else print }' "$work/trace")"
if [ -n "$unsynced" ] && [[ " ${calls[*]} " == *" fsync "* ]]; then
    echo "renamed without an fsync first: $unsynced"
    failures=$((failures + 1))
fi

# How the killed run left a set: "old", "new", "between" (a kill between two of its renames) or
# "mixed".
set_state() {
    local run="$1" list="$2" state="" file
    local -a members
    IFS=, read -r -a members <<<"$list"
    for file in "${members[@]}"; do
        if cmp -s "$run/$file" "$work/new/$file"; then
            case "$state" in "" | new) state=new ;; *) echo mixed; return ;; esac
        elif [ "$state" = new ] || [ "$state" = between ]; then
            # Renamed later than the new ones: old, with its complete temporary waiting.
            local waiting=0 temporary
            for temporary in "$run/$file".*.tmp; do
                cmp -s "$temporary" "$work/new/$file" 2>/dev/null && waiting=1
            done
            [ "$waiting" -eq 1 ] || { echo mixed; return; }
            state=between
        else
            state=old
        fi
    done
    echo "$state"
}

# The files of every set, for the checks after --next.
declare -A members=()
for list in "${sets[@]}"; do
    IFS=, read -r -a names <<<"$list"
    for file in "${names[@]}"; do members["$file"]=1; done
done
deferred=0
{ [ ${#next[@]} -gt 0 ] || [ "$again" -eq 1 ]; } && deferred=1

runs=0
leftovers=0
between=0
left=0
for call in "${calls[@]}"; do
    count="$(grep -c -E "^([0-9]+ +)?$call\(" "$work/trace")"
    for ((n = 1; n <= count; ++n)); do
        rm -rf "$work/run"
        cp -a "$work/old" "$work/run"
        { (cd "$work/run" && strace -f -qq -o /dev/null -e trace="$call" \
            -e inject="$call:signal=KILL:when=$n" "$@" >/dev/null 2>&1); } 2>/dev/null
        runs=$((runs + 1))
        while read -r file; do
            file="${file#./}"
            if cmp -s "$work/run/$file" "$work/old/$file" || cmp -s "$work/run/$file" "$work/new/$file"
            then
                continue
            fi
            output="$(output_of "$file")"
            if [ -n "$output" ] && cmp -s "$work/run/$file" "$work/new/$output"; then
                leftovers=$((leftovers + 1))
                continue
            fi
            # Neither an output nor a temporary of one: for the next run to remove.
            if [ "$deferred" -eq 1 ] && [ ! -e "$work/new/$file" ] &&
                { [ -z "$output" ] || [ ! -e "$work/new/$output" ]; }; then
                left=$((left + 1))
                continue
            fi
            echo "killed at $call #$n: $file is neither the old file nor the new one"
            failures=$((failures + 1))
        done < <(cd "$work/run" && find . -type f)
        for list in "${sets[@]}"; do
            state="$(set_state "$work/run" "$list")"
            case "$state" in
            old | new) ;;
            between) between=$((between + 1)) ;;
            *) echo "killed at $call #$n: the set $list is part old, part new"
               failures=$((failures + 1)) ;;
            esac
        done
        if [ ${#next[@]} -gt 0 ]; then
            (cd "$work/run" && "${next[@]}" >/dev/null 2>&1)
            for list in "${sets[@]}"; do
                state="$(set_state "$work/run" "$list")"
                [ "$state" = old ] || [ "$state" = new ] || {
                    echo "killed at $call #$n: after the next run the set $list is part old, part new"
                    failures=$((failures + 1))
                }
            done
            while read -r file; do
                file="${file#./}"
                [ -e "$work/old/$file" ] || [ -e "$work/new/$file" ] && continue
                output="$(output_of "$file")"
                # A complete temporary of an output outside the sets waits for a run that writes it.
                if [ -n "$output" ] && [ -z "${members[$output]:-}" ] && [ -e "$work/new/$output" ]
                then
                    continue
                fi
                echo "killed at $call #$n: the next run left $file"
                failures=$((failures + 1))
            done < <(cd "$work/run" && find . -type f)
        fi
        if [ "$again" -eq 1 ]; then
            (cd "$work/run" && "$@" >/dev/null 2>&1)
            for file in "${outputs[@]}"; do
                cmp -s "$work/run/$file" "$work/new/$file" || {
                    echo "killed at $call #$n: the next run did not write $file new"
                    failures=$((failures + 1))
                }
            done
            while read -r file; do
                file="${file#./}"
                [ -e "$work/old/$file" ] || [ -e "$work/new/$file" ] && continue
                echo "killed at $call #$n: the next run left $file"
                failures=$((failures + 1))
            done < <(cd "$work/run" && find . -type f)
        fi
    done
done
echo "kill sweep of $(basename "$1"): $runs killed runs over ${#outputs[@]} outputs" \
    "(${outputs[*]}); $failures damaged, $leftovers complete temporaries left," \
    "$between sets left between renames, $left other files left for the next run"
[ "$failures" -eq 0 ]
