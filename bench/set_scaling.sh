#!/usr/bin/env bash
# Times workloads/set_build.kx at its own size and at twice the size, with
# every range of values doubled too (so the sets are twice as large), and
# prints both times and their ratio: about 2 when set building is linear,
# about 4 when it is quadratic. usage: set_scaling.sh KX [RUNS]
set -u
kx=$1 runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here/workloads/set_build.kx" "$work/n.kx"
sed -e 's/(def N 4000)/(def N 8000)/' \
    -e 's/(add 1000 r)/(add 2000 (mul 2 r))/' \
    -e 's/ 1500)/ 3000)/' \
    -e 's/(rem (add x r) 300)/(rem (add x r) 600)/' \
    "$here/workloads/set_build.kx" > "$work/2n.kx"
if cmp -s "$work/n.kx" "$work/2n.kx"; then
  echo "set_scaling.sh: set_build.kx no longer has the constants this script doubles" >&2
  exit 2
fi

# Best of RUNS wall-clock seconds.
best_of() {
  local best="" t start end
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s.%N)
    "$kx" "$1" < /dev/null > /dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [[ -z $best ]] || (( $(echo "$t < $best" | bc) )); then best=$t; fi
  done
  echo "$best"
}

t1=$(best_of "$work/n.kx")
t2=$(best_of "$work/2n.kx")
printf 'set_build N   %8.3f s\nset_build 2N  %8.3f s\nratio         %8.2f\n' "$t1" "$t2" "$(echo "$t2 / $t1" | bc -l)"
