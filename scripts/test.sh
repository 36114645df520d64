#!/usr/bin/env bash
# Sets up, builds from scratch and passes every test: the normal build without
# the stress runs, then the AddressSanitizer + UndefinedBehaviorSanitizer build
# with everything, the unit tests and the script cases also run under the
# collector stress mode (label stress; tests labelled size have no stress run),
# and, when clang is there, a short run of each libFuzzer target (label fuzz).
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

# The libFuzzer targets need clang: where it is, each runs 20 seconds (side by
# side) on its corpus. Only the targets are built.
if command -v clang++ >/dev/null; then
  rm -rf build/fuzz
  cmake -S . -B build/fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=ON -DKX_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
  cmake --build build/fuzz -j "$jobs" --target any2sexp_fuzz state_load_fuzz seca_fuzz bridge_fuzz eval_fuzz read_fuzz lint_fuzz
  ctest --test-dir build/fuzz -L fuzz --output-on-failure -j 4
fi
echo "all tests passed"
