#!/usr/bin/env bash
# Takes docs/rvz99.png: the window under Xvfb on the bundled sample after an
# analysis, driven as a person would (xdotool clicks at the window's fixed
# layout: two attributes, the first monoid, Rvz, OK, Show).
# usage: tools/dev/rvz99_screenshot.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash scripts/setup.sh xvfb xauth x11-apps xdotool imagemagick
build=${1:-build/release}
if [[ ! -x $build/frontend/rvz99 ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF
  cmake --build "$build" -j "$(nproc)"
fi
program=$(cd "$build/frontend" && pwd)/rvz99
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp frontend/data/olap.met frontend/data/vendas.csv frontend/data/rvz99.UDL frontend/data/help.html "$work"
mkdir -p docs
export program work shot="$root/docs/rvz99.png"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  cd "$work"
  "$program" & pid=$!
  for _ in $(seq 50); do window=$(xdotool search --name "^Form1$" 2>/dev/null | head -1) && [[ -n $window ]] && break; sleep 0.2; done
  sleep 3                                                      # the model reads its table
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
  click 630 168; click 630 182                                 # List1: Ano, Região
  xdotool mousemove --window "$window" 688 122 click 1; sleep 0.5
  xdotool key Return; sleep 0.5                                # Combo1: add,0
  click 688 68; sleep 1                                        # Rvz: the expression box
  xdotool key Return; sleep 2                                  # OK: the analysis runs
  click 688 36; sleep 1                                        # Show
  xwd -id "$window" -silent | /usr/bin/convert xwd:- "$shot"
  kill "$pid"
'
echo "wrote $shot"
