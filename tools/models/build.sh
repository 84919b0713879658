#!/usr/bin/env bash
# Rebuilds the sample game's models and their textures from the sources here:
#   bash tools/models/build.sh build/default/tools/vbmesh
set -euo pipefail
vbmesh=$(realpath "${1:?path to vbmesh}")
cd "$(dirname "$0")"
meshes=../../game/Data/Meshes
textures=../../game/Data/Textures
mkdir -p "$meshes" "$textures"

python3 car_gltf.py car.gltf
"$vbmesh" import car.gltf "$meshes/car.p3d" --rdf "$meshes/car.rdf" --box-shape --mass 1200
"$vbmesh" import crate.obj "$meshes/crate.msh" --rdf "$meshes/crate.rdf"
"$vbmesh" import road_straight.obj "$meshes/road_straight.msh" --rdf "$meshes/road_straight.rdf"
"$vbmesh" import road_ramp.obj "$meshes/road_ramp.msh" --rdf "$meshes/road_ramp.rdf"
"$vbmesh" import pickup.obj "$meshes/pickup.p3d" --rdf pickup.rdf.tmp
"$vbmesh" import lamp.obj "$meshes/lamp.msh" --rdf "$meshes/lamp.rdf"
cat lamp.rdf.extra >> "$meshes/lamp.rdf"
cp wrong.rdf "$meshes/wrong.rdf"

# 32 × 32 textures, small enough to keep in the repository.
convert -size 32x32 xc:'#b8281e' -fill '#f0f0f0' -draw 'rectangle 0,14 31,17' \
  -fill '#3060a0' -draw 'rectangle 0,0 31,7' "$textures/car.png"
convert -size 32x32 xc:'#202020' -fill '#909090' -draw 'circle 16,8 16,3' "$textures/wheel.png"
convert -size 32x32 xc:'#505054' -fill '#e8e8e0' -draw 'rectangle 15,0 16,11' -draw 'rectangle 15,20 16,31' \
  -draw 'rectangle 1,0 2,31' -draw 'rectangle 29,0 30,31' "$textures/road.png"
convert -size 32x32 xc:'#a0703a' -fill '#6a4420' -draw 'rectangle 0,0 31,2' -draw 'rectangle 0,29 31,31' \
  -draw 'line 0,0 31,31' -draw 'line 31,0 0,31' "$textures/crate.png"
convert -size 32x32 xc:'#30d050' -fill '#c0ffc0' -draw 'rectangle 8,8 23,23' "$textures/pickup.png"
convert -size 32x32 xc:'#707478' "$textures/lamp.png"

# The race's cars: the car as a rigid body light enough for the car model's
# springs, under every name a level asks for on the sample circuit (the
# player's "zil_130_", driven by an AI driver as "zil_130__enemy", and the
# enemies "1_enemy" ... "9_enemy" of a level without a racer model).
python3 car_gltf.py car.gltf
"$vbmesh" import car.gltf "$meshes/racer.p3d" --rdf racer.rdf.tmp --box-shape --mass 16 --rigid
for car in zil_130_ zil_130__enemy 1_enemy 2_enemy 3_enemy 4_enemy 5_enemy 6_enemy 7_enemy 8_enemy 9_enemy; do
  cp racer.rdf.tmp "$meshes/$car.rdf"
  cat racer.rdf.extra >> "$meshes/$car.rdf"
done
rm racer.rdf.tmp
# The circuit's ground for the physics, and its checkpoint gates.
"$vbmesh" import ground.obj "$meshes/road_phys0.p3d" --rdf "$meshes/road_phys0.rdf" --box-shape
"$vbmesh" import checkpoint.obj "$meshes/checkpoint.msh" --rdf "$meshes/checkpoint.rdf" --no-boxes

# The sample circuit's drawn ground (grass, road, kerbs, start line) and the
# stand-in quad of a level's terrain, from demo_level.py.
python3 demo_level.py
"$vbmesh" import demo.obj "$meshes/demo.msh" --rdf "$meshes/demo.rdf" --no-boxes
"$vbmesh" import land.obj "$meshes/land.msh" --rdf "$meshes/land.rdf" --no-boxes --effect terrain2.fx
rm demo.obj demo.mtl land.obj land.mtl
convert -size 32x32 xc:'#3f7a2c' -seed 7 -attenuate 0.35 +noise Uniform -fill '#4a8a34' \
  -draw 'rectangle 0,0 15,15' -draw 'rectangle 16,16 31,31' "$textures/grass.png"
convert -size 32x32 xc:'#d02820' -fill '#f4f4f4' -draw 'rectangle 0,16 31,31' "$textures/kerb.png"
convert -size 32x32 xc:'#f4f4f4' -fill '#181818' -draw 'rectangle 0,0 15,3' -draw 'rectangle 16,4 31,7' \
  -draw 'rectangle 0,8 15,11' -draw 'rectangle 16,12 31,15' -draw 'rectangle 0,16 15,19' \
  -draw 'rectangle 16,20 31,23' -draw 'rectangle 0,24 15,27' -draw 'rectangle 16,28 31,31' "$textures/start.png"
# The terrain of the level "demo": a colour over the whole level and a detail
# pattern repeated every five metres.
mkdir -p "$textures/demo"
convert -size 32x32 xc:'#4c7a34' -fill '#5a8a3c' -draw 'circle 16,16 16,4' -alpha on \
  -define dds:compression=none -define dds:mipmaps=0 "$textures/demo/color.dds"
convert -size 32x32 xc:'#808080' -seed 11 -attenuate 0.6 +noise Uniform -colorspace Gray -alpha on \
  -define dds:compression=none -define dds:mipmaps=0 "$textures/demo/detail1.dds"

# The sample race's pick-ups: one diamond under the names their kinds need,
# in the physics layout for their boxes, and descriptions that mark each kind
# and carry the script "pickup".
"$vbmesh" import bonus.obj "$meshes/bonus.p3d" --rdf pickup.rdf.tmp
"$vbmesh" import bonus_remont.obj "$meshes/bonus_remont.p3d" --rdf pickup.rdf.tmp
rm pickup.rdf.tmp
cp pickup.rdf pickup_axel.rdf pickup_plus.rdf bonus_remont.rdf "$meshes/"
convert -size 32x32 xc:'#3050e0' -fill '#c0d0ff' -draw 'rectangle 14,6 17,25' -draw 'rectangle 6,14 25,17' \
  "$textures/bonus_plus.png"
convert -size 32x32 xc:'#f0f0f0' -fill '#d02020' -draw 'rectangle 12,4 19,27' -draw 'rectangle 4,12 27,19' \
  "$textures/bonus_remont.png"
