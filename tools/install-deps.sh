#!/usr/bin/env bash
# Installs the Debian packages the build needs; touches apt only when something is missing.
set -euo pipefail
packages=(
  g++ cmake ninja-build ccache pkg-config
  clang clang-format libclang-rt-14-dev
  zlib1g-dev libxml2-dev libcurl4-openssl-dev libsdl2-dev
  nettle-dev
  libvorbis-dev libogg-dev
  libavcodec-dev libavutil-dev # AAC (and xWMA playback) decoding in the audio platform layer
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.4-dev # benchmarks only: the script machine is measured against it
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
