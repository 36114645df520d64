#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (when missing),
# and any more named as arguments (a script with needs of its own).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libedit-dev libgtest-dev libgmock-dev googletest libbenchmark-dev binutils clang libclang-rt-14-dev
  qt6-base-dev libqt6sql6-sqlite fonts-dejavu-core "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
