#!/usr/bin/env bash
# Fuzzes every reader of outside data: builds each fuzz target with clang, libFuzzer, ASan and
# UBSan into build/fuzz, runs each for the given seconds (default 60) or 1,000,000 executions,
# then prints the executions and findings of every target. Exit status 1 on any finding (crash,
# hang, leak, out-of-memory or sanitizer report). Findings land in build/fuzz/findings/.
#   bash scripts/fuzz.sh [seconds]
set -uo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
jobs="$(nproc)"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# clang 16 or newer builds the project (it accepts parenthesised aggregate initialisation).
find_clang() {
    for version in 19 18 17 16; do
        if command -v "clang++-$version" >/dev/null &&
            [ -f "$(clang-"$version" -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]
        then
            echo "$version"
            return
        fi
    done
}
version="$(find_clang)"
if [ -z "$version" ]; then
    bash "$root/scripts/setup.sh" || exit 1
    as_root apt-get update -qq
    for candidate in 16 17 18 19; do
        if apt-cache show "clang-$candidate" >/dev/null 2>&1; then
            DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "clang-$candidate" \
                "libclang-rt-$candidate-dev" "llvm-$candidate" || exit 1
            break
        fi
    done
    version="$(find_clang)"
fi
if [ -z "$version" ]; then
    echo "fuzz.sh: no clang 16 or newer with libFuzzer in this system's packages" >&2
    exit 1
fi
symbolizer="$(command -v "llvm-symbolizer-$version" || true)"
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

# The logs of the configuration and the build sit beside the tree, so its parent must exist (a
# fresh checkout has no build/).
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="clang-$version" -DCMAKE_CXX_COMPILER="clang++-$version" \
    -DGS_LIBFUZZER=ON -DGS_SANITIZE=ON >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }

# Each target and its corpus folder, as the configuration lists them.
mapfile -t entries <"$build/fuzz_targets.txt"
targets=()
for entry in "${entries[@]}"; do targets+=("${entry%% *}"); done
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build.build.log" 2>&1 ||
    { tail -40 "$build.build.log"; exit 1; }

findings="$build/findings"
logs="$build/logs"
rm -rf "$findings" "$logs"
mkdir -p "$findings" "$logs"

# One target: new inputs go to a working corpus under build/, the committed corpus is only read.
run_target() {
    local name="$1"
    shift
    local work="$build/corpus/$name"
    mkdir -p "$work"
    (cd "$build" && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/bin/$name" -max_total_time="$seconds" -runs=1000000 -timeout=10 \
        -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        "$work" "$@" >"$logs/$name.log" 2>&1)
    echo $? >"$logs/$name.status"
}
export -f run_target
export build seconds findings logs

echo "fuzzing ${#targets[@]} targets for ${seconds} s each (or 1,000,000 runs), $jobs at once"
printf '%s\n' "${entries[@]}" | xargs -P "$jobs" -L 1 bash -c 'run_target "$@"' _

failed=0
printf '%-28s %12s %8s %s\n' target executions coverage findings
for name in "${targets[@]}"; do
    executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$name.log" | tail -1 |
        grep -o '[0-9]*$')"
    coverage="$(grep -o 'cov: [0-9]*' "$logs/$name.log" | tail -1 | grep -o '[0-9]*$')"
    status="$(cat "$logs/$name.status" 2>/dev/null || echo 1)"
    found="$(find "$findings" -name "$name-*" | wc -l)"
    report="none"
    if [ "$status" != 0 ] || [ "$found" != 0 ]; then
        report="$found file(s), exit $status: $(grep -m1 -E 'ERROR: |runtime error:|SUMMARY:' \
            "$logs/$name.log" | cut -c1-120)"
        failed=1
    fi
    printf '%-28s %12s %8s %s\n' "$name" "${executions:-?}" "${coverage:-?}" "$report"
done
[ "$failed" = 0 ] || echo "findings in $findings, logs in $logs"
exit "$failed"
