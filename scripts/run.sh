#!/usr/bin/env bash
# Sets up, builds, and runs the bundled sample specification through kx.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF
ninja -C build/release
cd samples
# Quiet console: no prompts between the values (their marker bytes removed).
../build/release/tools/kx/kx -n "$@" < sample.kx | tr -d '\001'
