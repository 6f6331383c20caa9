#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the programs on the sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
bin=build/release/bin
data=$bin/data

# Compiles the sample script against a link file; stops the run, saying why, when brannoc fails or
# logs anything (a name missing from the link file is only a line in its log).
compile_sample() {
    local status=0
    (cd "$data" && ../brannoc sample.fsm "$1") || status=$?
    if [ "$status" -ne 0 ] || [ -s "$data/sample.LOG" ]; then
        echo "brannoc failed (status $status) compiling sample.fsm against $1; its log:" >&2
        cat "$data/sample.LOG" >&2 || true
        exit 1
    fi
}

echo "== Tolvern: the sample mesh text to binary"
"$bin/Tolvern" "$data/sample.six"

echo "== brannoc: the sample mission script against its link file"
compile_sample sample.IXP
echo "sample.SLC written, log empty: clean compilation"

echo "== vx9host + vx9export: the sample scene to a text mesh file, textures and a log"
out=build/release/export
mkdir -p "$out"
"$bin/vx9host" VX9PATH="$out" VX9_EXPORT_SRTANIMS=1 VX9_EXPORT_UVANIMS=1 VX9_EXPORT_LOOPING=1 \
    VX9_EXPORT_BSP=1 "$data/sample_scene.json"
ls "$out"

echo "== groundsmith: load the sample mission, save it again (link file, terrain, brannoc), close"
rm -f "$data"/resaved.msa "$data"/resaved.IXP "$data"/resaved.MRM
"$bin/groundsmith" --headless --frames=4 --script="$data/groundsmith.script"
ls "$data"/resaved.msa "$data"/resaved.IXP "$data"/resaved.MRM

echo "== brannoc: the sample mission script against the link file groundsmith saved"
compile_sample resaved.IXP
echo "sample.SLC written against resaved.IXP, log empty: every name of the script was saved"
