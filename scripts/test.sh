#!/usr/bin/env bash
# Sets up, builds from scratch and passes every test: the normal build without
# the stress runs, then the AddressSanitizer + UndefinedBehaviorSanitizer build
# with everything, the unit tests and the script cases also run under the
# collector stress mode (label stress; tests labelled size have no stress run).
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
jobs=$(nproc)

rm -rf build/test build/asan
cmake -S . -B build/test "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -LE stress --output-on-failure -j "$jobs"

cmake -S . -B build/asan "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"
echo "all tests passed"
