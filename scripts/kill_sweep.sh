#!/usr/bin/env bash
# Kills a program at every open, write, fsync, link and rename of its run (strace injects SIGKILL
# at the Nth call of each) and checks that every output is then either the old file or the
# complete new one, and that no partial temporary is left; a complete temporary left by a kill
# just before its rename is counted and allowed. Also checks that each rename follows an fsync.
#   bash scripts/kill_sweep.sh [INPUT_FILE ...] -- PROGRAM [ARGUMENT ...]
# The program runs in a folder holding copies of the input files. Its outputs are the files a
# complete run adds or changes there; before each killed run they hold an old text of their own.
set -uo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    cp -a "$1" "$work/inputs/" || exit 2
    shift
done
if [ $# -lt 2 ]; then
    echo "usage: kill_sweep.sh [INPUT_FILE ...] -- PROGRAM [ARGUMENT ...]" >&2
    exit 2
fi
shift
inputs="$work/inputs"
command -v strace >/dev/null || { echo "kill_sweep.sh: strace is not installed" >&2; exit 2; }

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

calls=(openat write fsync linkat rename renameat renameat2)
(cd "$work/new" && strace -f -qq -o "$work/trace" -e trace="$(IFS=,; echo "${calls[*]}")" "$@" \
    >/dev/null 2>&1)

failures=0
# Each rename of the complete run follows an fsync (of the file it puts in place).
unsynced="$(awk '/^([0-9]+ +)?fsync\(/ { synced = 1 }
    /^([0-9]+ +)?rename(at2?)?\(/ { if (!synced) print; synced = 0 }' "$work/trace")"
if [ -n "$unsynced" ]; then
    echo "renamed without an fsync first: $unsynced"
    failures=$((failures + 1))
fi
runs=0
leftovers=0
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
            if [[ "$file" == *.tmp ]] && cmp -s "$work/run/$file" "$work/new/${file%.tmp}"; then
                leftovers=$((leftovers + 1))
                continue
            fi
            echo "killed at $call #$n: $file is neither the old file nor the new one"
            failures=$((failures + 1))
        done < <(cd "$work/run" && find . -type f)
    done
done
echo "kill sweep of $(basename "$1"): $runs killed runs over ${#outputs[@]} outputs" \
    "(${outputs[*]}); $failures damaged, $leftovers complete temporaries left"
[ "$failures" -eq 0 ]
