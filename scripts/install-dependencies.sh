#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing;
# with --benchmark also those of scripts/benchmark.sh (its Python peer and its plot).
set -euo pipefail

# clang and libclang-rt-dev are the distribution's default compiler and the sanitizer and
# libFuzzer runtimes of that same version; naming one version for the runtimes alone would
# part them as soon as the default moves on.
packages=(
  cmake g++ make pkg-config libgtest-dev
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-randr0-dev
  xvfb xfonts-base openbox xdotool x11-xserver-utils x11-utils imagemagick fonts-dejavu-core
  clang libclang-rt-dev valgrind python3
  nodejs
)
if [ "${1:-}" = --benchmark ]; then
  packages+=(python3-xlib gnuplot-nox)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# Through env: sudo resets the environment, and the variable would not reach apt-get.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
