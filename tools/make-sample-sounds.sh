#!/usr/bin/env bash
# Synthesises the sample game's sounds and music piece with sox. The results
# are committed; run this again after changing a recipe.
# Needs: sox (with its Ogg Vorbis format).
set -euo pipefail
cd "$(dirname "$0")/.."
sounds=game/Data/Sounds
music=game/Data/Music
mkdir -p "$sounds" "$music"

mono="-r 22050 -c 1 -b 16"

# Car: engine hum (looped, pitched by speed), tyre squeal (looped), nitro burst.
sox -n $mono "$sounds/main.wav" synth 1.0 sawtooth 55 synth 1.0 sawtooth mix 110 vol 0.4 lowpass 900
sox -n $mono "$sounds/vizg.wav" synth 0.8 pinknoise bandpass 2600 400 tremolo 23 60 vol 4
sox -n $mono "$sounds/nitro.wav" synth 0.9 brownnoise highpass 300 fade q 0.05 0.9 0.5 vol 2.5

# Shots and explosions.
sox -n $mono "$sounds/shot.wav" synth 0.18 whitenoise lowpass 3500 fade p 0 0.18 0.16 vol 0.9
sox -n $mono "$sounds/rocket.wav" synth 0.7 brownnoise synth 0.7 sine amod 12 fade p 0.02 0.7 0.4 vol 0.8
sox -n $mono "$sounds/explosion.wav" synth 1.2 brownnoise lowpass 500 fade p 0 1.2 1.1 vol 0.95

# Weapons, pickups and boost pads.
sox -n $mono "$sounds/change_weapon.wav" synth 0.08 square 880 fade p 0 0.08 0.04 vol 0.4
sox -n $mono "$sounds/undo_weapon.wav" synth 0.12 square 220 fade p 0 0.12 0.06 vol 0.4
sox -n $mono "$sounds/pickup.wav" synth 0.25 sine 660:1320 fade p 0 0.25 0.1 vol 0.6
sox -n $mono "$sounds/fast.wav" synth 0.5 sine 300:1200 fade p 0 0.5 0.2 vol 0.6

# Menu.
sox -n $mono "$sounds/click.wav" synth 0.03 sine 1500 fade p 0 0.03 0.02 vol 0.5

# Music: 16 seconds of bass and chords over four bars, loopable.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bar=0
for chord in "A2 E3 A3 C4" "F2 C3 F3 A3" "C3 G3 C4 E4" "G2 D3 G3 B3"; do
  set -- $chord
  # One tone per channel, then mixed down to stereo.
  sox -n -r 44100 -c 4 -b 16 "$tmp/bar$bar.wav" \
    synth 4 pluck "$1" pluck "$2" sine "$3" sine "$4" remix 1,3 2,4 tremolo 2 30 fade 0 4 0.05 vol 0.5
  bar=$((bar + 1))
done
sox "$tmp"/bar0.wav "$tmp"/bar1.wav "$tmp"/bar2.wav "$tmp"/bar3.wav -C 0 "$music/theme.ogg"
