#!/usr/bin/env bash
# Exports the object meshes of the sample data: each scene of data/scenes through vx9host and the
# vx9export plug-in into data/meshes (text mesh files, with their animations), and the textures
# made from the scenes' pictures (data/scenes/*.pic) into data/textures.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/bin}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for scene in data/scenes/*.json; do
    # Transform animation only for scenes that hold keys: with it on, the exporter samples every
    # node, and a node with an animation makes no footprint in the AI mesh. The muzzle flashes
    # keep their one-key animation too, which the guns restart at each shot.
    anims=()
    if grep -q '"keys"' "$scene" ||
        [[ $scene == */mfmachgn.json || $scene == */mfrocket.json ]]; then
        anims=(VX9_EXPORT_SRTANIMS=1)
    fi
    (cd data/scenes && "$bin/vx9host" VX9PATH="$out" "${anims[@]}" "$(basename "$scene")" > /dev/null 2>&1) || { echo "vx9host failed on $scene" >&2; exit 1; }
    cp "$out/$(basename "${scene%.json}").six" data/meshes/
done
find "$out" -maxdepth 1 \( -name '*.bmp' -o -name '*.tga' \) -exec cp {} data/textures/ \;
ls data/meshes
