#!/usr/bin/env bash
# compare.sh - times every workload under kx and under the peers (CPython, and
# Lua 5.4 when installed) and prints a Markdown table of median seconds with
# the ratios kx/python and kx/lua.
#
# usage: bench/compare.sh [-n RUNS] [-t SECONDS] [-w NAME,NAME...] KX [KX_ARG...]
#
#   KX       the interpreter under test: given a .kx file as its last argument,
#            it loads it and exits (tools/kx/kx does)
#   -n RUNS  timed runs per cell after one untimed warm-up (default 3); the
#            median is reported
#   -t SECS  limit of one run (default 60); a cell over it reads "timeout"
#   -w NAMES only these workloads (default: every one in workloads/expected.txt)
#
# Each run's checksum, the last line it prints, must be the one in
# workloads/expected.txt; the exit status is 1 when one is not. PYTHON and LUA
# name other peer executables.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
dir=$here/workloads

read_runner_options compare.sh "$@"

declare -A expected program extension cell
load_workloads compare.sh
find_peers compare.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kxcompare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

status=0
for w in "${workloads[@]}"; do
    for c in "${columns[@]}"; do
        cell_command "$w" "$c" || { cell[$w,$c]="-"; continue; }
        measure "$runs" "$limit" "$scratch/out" "${command[@]}" "$file"
        cell[$w,$c]=$MEASURED_TIME
        if [[ $MEASURED_TIME =~ ^[0-9.]+$ && $MEASURED_SUM != "${expected[$w]}" ]]; then
            cell[$w,$c]="$MEASURED_TIME (checksum $MEASURED_SUM, want ${expected[$w]})"
            status=1
        elif [[ ! $MEASURED_TIME =~ ^[0-9.]+$ ]]; then
            [[ $MEASURED_TIME == timeout ]] && cell[$w,$c]="timeout (> $limit s)"
            [[ -s $scratch/out.err ]] && tail -n 3 "$scratch/out.err" | sed "s/^/  $w under $c: /" >&2
            [[ $MEASURED_TIME == timeout ]] || status=1
        fi
        printf '  %-14s %-7s %s\n' "$w" "$c" "${cell[$w,$c]}" >&2
    done
done

echo "Median wall-clock seconds of $runs runs after one warm-up, limit $limit s per run."
echo
print_table
exit $status
