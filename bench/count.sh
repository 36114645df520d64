#!/usr/bin/env bash
# count.sh - counts the instructions each workload executes under kx and under
# the peers (CPython, and Lua 5.4 when installed), with valgrind's callgrind,
# and prints a Markdown table of the counts with the ratios kx/python and
# kx/lua. A count does not drift with the machine's load or clock the way
# wall-clock time does, so two builds can be compared on a busy machine; it
# is not a time (memory stalls and mispredicted branches cost no count).
#
# usage: bench/count.sh [-w NAME,NAME...] KX [KX_ARG...]
#
#   KX       the interpreter under test, as for compare.sh
#   -w NAMES only these workloads (default: every one in workloads/expected.txt)
#
# Runs take 20 to 100 times as long as without valgrind. Each run's checksum
# must be the one in workloads/expected.txt; the exit status is 1 when one is
# not. PYTHON and LUA name other peer executables.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
dir=$here/workloads

read_runner_options count.sh "$@"
command -v valgrind >/dev/null 2>&1 || { echo "count.sh: no valgrind (Debian's valgrind package)" >&2; exit 2; }

declare -A expected program extension cell
load_workloads count.sh
find_peers count.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kxcount.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# count OUT PROGRAM... : the instructions of one run, its output in OUT;
# "exit N" when the run failed.
count() {
    local out=$1 log=$scratch/callgrind.log
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" </dev/null >"$out" 2>"$out.err" ||
        { echo "exit $?"; return; }
    awk '/Collected :/ { print $NF }' "$log"
}

status=0
for w in "${workloads[@]}"; do
    for c in "${columns[@]}"; do
        cell_command "$w" "$c" || { cell[$w,$c]="-"; continue; }
        n=$(count "$scratch/out" "${command[@]}" "$file")
        sum=$(checksum_of "$scratch/out")
        if [[ $n =~ ^[0-9]+$ && $sum != "${expected[$w]}" ]]; then
            n="$n (checksum $sum, want ${expected[$w]})"
            status=1
        elif [[ ! $n =~ ^[0-9]+$ ]]; then
            tail -n 3 "$scratch/out.err" | sed "s/^/  $w under $c: /" >&2
            status=1
        fi
        cell[$w,$c]=$n
        printf '  %-14s %-7s %s\n' "$w" "$c" "$n" >&2
    done
done

echo "Instructions executed by one run of each workload (callgrind), whole process."
echo
print_table
exit $status
