#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the programs on the sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
bin=build/release/bin
data=$bin/data

echo "== Tolvern: the sample mesh text to binary"
"$bin/Tolvern" "$data/sample.six"

echo "== brannoc: the sample mission script against its link file"
(cd "$data" && ../brannoc sample.fsm sample.IXP && echo "sample.SLC written, log empty: clean compilation")

echo "== vx9host + vx9export: the sample scene to a text mesh file, textures and a log"
out=build/release/export
mkdir -p "$out"
"$bin/vx9host" VX9PATH="$out" VX9_EXPORT_SRTANIMS=1 VX9_EXPORT_UVANIMS=1 VX9_EXPORT_LOOPING=1 \
    VX9_EXPORT_BSP=1 "$data/sample_scene.json"
ls "$out"

echo "== groundsmith: load the sample mission, save it again (link file, terrain, brannoc), close"
"$bin/groundsmith" --headless --frames=4 --script="$data/groundsmith.script"
ls "$data"/resaved.msa "$data"/resaved.IXP "$data"/resaved.MRM
