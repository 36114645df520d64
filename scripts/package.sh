#!/usr/bin/env bash
# Builds the Debian package in build/package: a Release build for the prefix
# /usr, then cpack -G DEB (dpkg-shlibdeps works out the libraries it needs).
# The result installs with: apt install ./build/package/kowlix_VERSION_ARCH.deb
# JOBS=N limits the build jobs (default: every processor).
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
bash scripts/setup.sh dpkg-dev file
cmake -S . -B build/package "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build/package -j "${JOBS:-$(nproc)}"
rm -f build/package/*.deb
(cd build/package && cpack -G DEB)
ls build/package/*.deb
