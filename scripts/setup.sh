#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZARazi need, skipping those
# already present. Run as root on Debian 12 (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libglu1-mesa-dev libgl-dev libx11-dev libxtst-dev
  libosmesa6-dev
  libcairo2-dev libpng-dev zlib1g-dev libdeflate-dev libjpeg-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libpango1.0-dev libharfbuzz-dev libfribidi-dev pango1.0-tools
  fonts-noto-core fonts-noto-cjk fonts-symbola
  nlohmann-json3-dev libpotrace-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth chromium time
  python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pandas python3-pytest python3-distributed python3-matplotlib
  python3-nbclient python3-nbformat python3-ipykernel
  libboost-dev haproxy curl gdb podman mmdebstrap runc python3-kubernetes python3-yaml fonts-noto-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
