#!/usr/bin/env bash
# Installs what is missing, builds the default preset and runs the launcher
# in the bundled sample game folder: a window with a display, else text mode
# (VELBROOK_UI=gtk|text chooses).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
launcher="$PWD/build/default/src/launcher/launcher"
if [ ! -x "$launcher" ]; then
  echo "run: the launcher program was not built ($launcher is missing)." >&2
  exit 1
fi
cd game
exec "$launcher" "$@"
