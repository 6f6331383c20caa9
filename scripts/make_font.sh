#!/usr/bin/env bash
# Regenerates the label font and the loading pictures in data/ from DejaVu Sans Bold.
set -euo pipefail
cd "$(dirname "$0")/.."
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$ttf" ] || { echo "missing $ttf: run scripts/setup.sh (fonts-dejavu-core)" >&2; exit 1; }
cmake --preset ci >/dev/null
cmake --build --preset ci --target fontmaker
build/release/bin/fontmaker "$ttf" data
