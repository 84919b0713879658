#!/usr/bin/env bash
# Rebuilds the sample game's level files from the sources here:
#   bash tools/levels/build.sh build/default/tools/vblevel
set -euo pipefail
vblevel=$(realpath "${1:?path to vblevel}")
cd "$(dirname "$0")"
levels=../../game/Data/Levels
mkdir -p "$levels"
for source in *.txt; do
  "$vblevel" build "$source" "$levels/${source%.txt}.lvl"
done
