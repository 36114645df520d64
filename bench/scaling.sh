#!/usr/bin/env bash
# scaling.sh - runs each collection workload at its size N and at 2N and
# prints a Markdown table of the ratio time(2N)/time(N), under kx and under
# CPython: about 2 when the work grows linearly with the data, about 4 when
# it grows with its square.
#
# usage: bench/scaling.sh [-n RUNS] [-t SECONDS] [-w NAME,NAME...] KX [KX_ARG...]
#
#   -n RUNS  timed runs per cell after one untimed warm-up (default 3); the
#            median is reported
#   -t SECS  limit of one run (default 60); a cell over it reads "timeout"
#   -w NAMES only these workloads (default: every workload with sizes that scale)
#
# The collection workloads name their sizes and value ranges on lines whose
# comment is "scales"; the 2N copy has every number on those lines doubled,
# in the .kx file and in its peer versions alike. The checksum at N must be
# the one in workloads/expected.txt, the one at 2N the one the Python peer
# (else the Lua one) prints at 2N; the exit status is 1 when one is not.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
dir=$here/workloads

read_runner_options scaling.sh "$@"

marker='(;|#|--) scales[[:space:]]*$'
declare -A expected
while read -r name sum; do [[ -n $name ]] && expected[$name]=$sum; done <"$dir/expected.txt"
workloads=()
if [[ -n $only ]]; then
    IFS=, read -r -a workloads <<<"$only"
else
    while read -r name _; do
        [[ -n $name ]] && grep -Eq "$marker" "$dir/$name.kx" && workloads+=("$name")
    done <"$dir/expected.txt"
fi
for w in "${workloads[@]}"; do
    grep -Eqs "$marker" "$dir/$w.kx" || { echo "scaling.sh: no workload '$w' with sizes that scale" >&2; exit 2; }
done

python=$(find_python)
lua=$(find_lua)
[[ -n $python ]] || echo "scaling.sh: no python3; its columns are left out" >&2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kxscaling.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# scaled FACTOR SOURCE TARGET: the source with every number on its lines
# marked "scales" multiplied by the factor.
scaled() {
    awk -v factor="$1" -v marker="$marker" '
        $0 ~ marker {
            rest = $0; out = ""
            while (match(rest, /[0-9]+/)) {
                out = out substr(rest, 1, RSTART - 1) substr(rest, RSTART, RLENGTH) * factor
                rest = substr(rest, RSTART + RLENGTH)
            }
            print out rest; next
        }
        { print }' "$2" >"$3"
}

# The checksum a peer prints for a file, for the 2N runs that have no entry
# in expected.txt.
peer_checksum() {
    local base=$1
    if [[ -n $python && -f $base.py ]]; then
        timeout "$limit" "$python" "$base.py" </dev/null >"$scratch/peer" 2>/dev/null || return 1
    elif [[ -n $lua && -f $base.lua ]]; then
        timeout "$limit" "$lua" "$base.lua" </dev/null >"$scratch/peer" 2>/dev/null || return 1
    else
        return 1
    fi
    checksum_of "$scratch/peer"
}

# cell WANT: CELL becomes the cell of the last measure: its time, with the
# checksum beside it when that is not WANT (which makes the status 1). With
# no peer to give the checksum at 2N, WANT is empty and nothing is checked.
cell() {
    CELL=$MEASURED_TIME
    if [[ $MEASURED_TIME =~ ^[0-9.]+$ && -n $1 && $MEASURED_SUM != "$1" ]]; then
        CELL="$MEASURED_TIME (checksum $MEASURED_SUM, want $1)"
        status=1
    elif [[ $MEASURED_TIME == timeout ]]; then
        CELL="timeout (> $limit s)"
    elif [[ ! $MEASURED_TIME =~ ^[0-9.]+$ ]]; then
        status=1
    fi
}

status=0
rows=()
for w in "${workloads[@]}"; do
    sizes=$(grep -E "$marker" "$dir/$w.kx" | sed -E 's/^\(def ([A-Za-z_]+) (-?[0-9]+)\).*/\1=\2/' | paste -sd, - | sed 's/,/, /g')
    for factor in 1 2; do
        for ext in kx py lua; do
            [[ -f $dir/$w.$ext ]] && scaled "$factor" "$dir/$w.$ext" "$scratch/$w.$factor.$ext"
        done
    done
    want2=$(peer_checksum "$scratch/$w.2") || { want2=""; echo "scaling.sh: $w at 2N: no peer checksum, the run is not checked" >&2; }
    declare -A t=()
    for factor in 1 2; do
        want=${expected[$w]}
        ((factor == 2)) && want=$want2
        measure "$runs" "$limit" "$scratch/out" "${kx[@]}" "$scratch/$w.$factor.kx"
        cell "$want"
        t[kx,$factor]=$CELL
        printf '  %-14s kx      %sN  %s\n' "$w" "$factor" "${t[kx,$factor]}" >&2
        if [[ -n $python ]]; then
            measure "$runs" "$limit" "$scratch/out" "$python" "$scratch/$w.$factor.py"
            cell "$want"
            t[py,$factor]=$CELL
            printf '  %-14s python  %sN  %s\n' "$w" "$factor" "${t[py,$factor]}" >&2
        fi
    done
    row="| $w | $sizes | ${t[kx,1]} | ${t[kx,2]} | $(ratio "${t[kx,2]}" "${t[kx,1]}") |"
    [[ -n $python ]] && row+=" ${t[py,1]} | ${t[py,2]} | $(ratio "${t[py,2]}" "${t[py,1]}") |"
    rows+=("$row")
    unset t
done

echo "Median wall-clock seconds of $runs runs after one warm-up, limit $limit s per run;"
echo "N is each workload's own size (the values shown), 2N every one of them doubled."
echo
echo "- kx: ${kx[*]}"
[[ -n $python ]] && echo "- python: $("$python" --version 2>&1) ($python)"
echo
if [[ -n $python ]]; then
    echo "| workload | N | kx N | kx 2N | kx 2N/N | python N | python 2N | python 2N/N |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|"
else
    echo "| workload | N | kx N | kx 2N | kx 2N/N |"
    echo "|---|---|---:|---:|---:|"
fi
printf '%s\n' "${rows[@]}"
exit $status
