#!/usr/bin/env bash
# Exports the object meshes of the sample data: each scene of data/scenes through vx9host and the
# vx9export plug-in into data/meshes (text mesh files, with their animations).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/bin}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for scene in data/scenes/*.json; do
    "$bin/vx9host" VX9PATH="$out" VX9_EXPORT_SRTANIMS=1 "$scene" > /dev/null 2>&1 || { echo "vx9host failed on $scene" >&2; exit 1; }
    cp "$out/$(basename "${scene%.json}").six" data/meshes/
done
ls data/meshes
