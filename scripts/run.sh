#!/usr/bin/env bash
# Sets up, builds, and runs the bundled sample specification through kx.
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
cd samples
# Quiet console: no prompts between the values (their marker bytes removed).
../build/release/tools/kx/kx -n "$@" < sample.kx | tr -d '\001'
