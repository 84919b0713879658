#!/usr/bin/env bash
# Synthesises the sample game's short video: a moving test picture with a
# counter over a rising tone, 320 x 240 at 15 frames a second, MPEG-4 with
# ADPCM sound in an AVI. The result is committed; run this again after
# changing the recipe.
# Needs: ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
video=game/Data/Video
mkdir -p "$video"

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=320x240:rate=15:duration=4" \
  -f lavfi -i "sine=frequency=330:beep_factor=2:sample_rate=22050:duration=4" \
  -c:v mpeg4 -q:v 7 -g 15 -pix_fmt yuv420p \
  -c:a adpcm_ms -ac 1 -ar 22050 \
  -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
  "$video/intro.avi"
