#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config git ccache clang-format-14
  # the linker: sanitizer programs link in a third of the time
  lld
  # fuzz preset: clang-14 with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # compressed file bodies and gzip patch files
  zlib1g-dev gzip
  # benchmark baselines (MD5)
  libssl-dev
  # window layer, and a display for tests that need one
  libsdl2-dev libx11-dev xvfb xauth
  # the X wrapper's own test reads a root window property back (xprop)
  x11-utils
  # the X core fonts SDL's message boxes are drawn with
  xfonts-base
  # engine: OpenGL (Mesa's software renderer under Xvfb), images, fonts, sound
  libgl-dev libgl1-mesa-dri libpng-dev libjpeg62-turbo-dev libfreetype-dev fonts-dejavu-core fonts-wqy-zenhei
  libopenal-dev libopenal1 libogg-dev libvorbis-dev
  # client: scripts and the local account stores
  liblua5.1-0-dev libtolua++5.1-dev libsqlite3-dev
  # patcher: the skinned window is drawn with Cairo
  libcairo2-dev
  # patcher GUI toolkit: the frames of animated GIF images
  libgif-dev
  # patcher: web addresses open in the user's browser through xdg-open
  xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -y
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
