#!/usr/bin/env bash
# Installs what is missing, builds the default preset and runs every test:
# unit and e2e tests without a display, gui tests under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir build/default -LE gui --output-on-failure -j2 --timeout 600
if ctest --test-dir build/default -L gui -N | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/default -L gui --output-on-failure --timeout 600
fi
