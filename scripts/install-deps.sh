#!/usr/bin/env bash
# The one list of Debian packages this project needs; installs only what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  # script language, description documents, world math, image files, physics kit
  liblua5.1-0-dev libtinyxml-dev libtinyxml2-dev libglm-dev libfreeimage-dev libfreeimage3 libbullet-dev
  # graphics: OpenGL 3.3 core through epoxy, on an SDL2 window or offscreen through EGL; texture images
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libstb-dev
  # 3-D sound; model import tool
  libopenal-dev libassimp-dev
  # launcher window and web view
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # the desktop opener the launcher hands addresses to
  xdg-utils
  # 2D display, mouse, audio out; text in the 2D library
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # sound and video files
  libsndfile1-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # real-window tests
  xvfb xauth xdotool imagemagick x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
