#!/usr/bin/env bash
# Sets up, builds, and opens the analysis window rvz99 on the bundled sample,
# in the working folder build/run. With no display (neither DISPLAY nor
# WAYLAND_DISPLAY set) it runs the same analysis in batch mode instead and
# prints the result table; arguments go to rvz99 (in batch mode they replace
# the default --attributes Ano,Região --monoid add,0).
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
rm -rf build/run
mkdir -p build/run
cp frontend/data/olap.met frontend/data/vendas.csv frontend/data/rvz99.UDL frontend/data/help.html build/run/
cd build/run
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec ../release/frontend/rvz99 "$@"
fi
echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): rvz99 runs in batch mode instead" >&2
args=("$@")
((${#args[@]})) || args=(--attributes Ano,Região --monoid add,0)
exec ../release/frontend/rvz99 --batch "${args[@]}"
