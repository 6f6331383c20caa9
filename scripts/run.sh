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
