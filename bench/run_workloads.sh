#!/usr/bin/env bash
# Runs the whole-program workloads through kx: wall-clock seconds (best of
# RUNS) and the checksum against expected.txt. usage: run_workloads.sh KX [RUNS]
set -u
kx=$1 runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
status=0
printf '%-14s %10s  %s\n' workload seconds checksum
while read -r name expected; do
  [[ -z $name ]] && continue
  best=""
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s.%N)
    out=$("$kx" "$here/workloads/$name.kx" < /dev/null 2>&1 | awk 'NF{l=$0} END{gsub(/^ +| +$/,"",l); print l}')
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [[ -z $best ]] || (( $(echo "$t < $best" | bc) )); then best=$t; fi
  done
  verdict=ok
  [[ $out == "$expected" ]] || { verdict="WRONG ($out, want $expected)"; status=1; }
  printf '%-14s %10.3f  %s\n' "$name" "$best" "$verdict"
done < "$here/workloads/expected.txt"
exit $status
