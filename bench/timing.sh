# shellcheck shell=bash
# timing.sh - what compare.sh and scaling.sh share: finding the peers,
# timing one program on one file, and the median of repeated runs.
# Sourced, not run.

export LC_ALL=C
TIMEFORMAT=%3R

# The CPython to compare with: $PYTHON, else Debian's, else the real
# executable behind python3 (a launcher shim would add its own start-up).
find_python() {
    local py=${PYTHON:-}
    if [[ -z $py ]]; then
        if [[ -x /usr/bin/python3 ]]; then
            py=/usr/bin/python3
        elif command -v python3 >/dev/null 2>&1; then
            py=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null)
        fi
    fi
    [[ -n $py ]] && "$py" -c 'import sys; sys.exit(sys.version_info < (3,))' 2>/dev/null && echo "$py"
}

# Lua 5.4 ($LUA, else lua5.4): the peer versions use its integer operators.
find_lua() {
    local lua=${LUA:-lua5.4}
    command -v "$lua" >/dev/null 2>&1 && "$lua" -v 2>&1 | grep -q 'Lua 5\.4' && echo "$lua"
}

# The checksum of a run: the last non-blank line of its output, trimmed.
checksum_of() {
    awk 'NF { last = $0 } END { gsub(/^[ \t]+|[ \t\r]+$/, "", last); print last }' "$1"
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# run_once LIMIT OUT PROGRAM... : runs the program with standard input
# /dev/null and its output in OUT, stopped after LIMIT seconds. Prints the
# wall-clock seconds; the status is the program's (124 when it was stopped).
run_once() {
    local limit=$1 out=$2 seconds rc
    shift 2
    seconds=$( { time timeout "$limit" "$@" </dev/null >"$out" 2>"$out.err"; } 2>&1 )
    rc=$?
    echo "$seconds"
    return $rc
}

# measure RUNS LIMIT OUT PROGRAM... : one untimed warm-up run, then RUNS
# timed ones. Sets MEASURED_TIME to the median seconds, or to "timeout" or
# "exit N" when a run failed (a warm-up over the limit skips the timed runs),
# and MEASURED_SUM to the checksum all runs agreed on, or "unstable".
# shellcheck disable=SC2034  # both are the caller's to read
measure() {
    local runs=$1 limit=$2 out=$3 k rc t sum
    shift 3
    local times=() sums=()
    MEASURED_TIME="" MEASURED_SUM="-"
    for ((k = 0; k <= runs; k++)); do
        t=$(run_once "$limit" "$out" "$@")
        rc=$?
        if ((rc == 124)); then MEASURED_TIME="timeout"; return; fi
        if ((rc != 0)); then MEASURED_TIME="exit $rc"; return; fi
        ((k == 0)) && continue
        times+=("$t")
        sums+=("$(checksum_of "$out")")
    done
    MEASURED_TIME=$(median "${times[@]}")
    MEASURED_SUM=${sums[0]}
    for sum in "${sums[@]}"; do [[ $sum == "$MEASURED_SUM" ]] || MEASURED_SUM="unstable"; done
}

# ratio A B : A/B to two places, or "-" unless both are times.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.2f", a / b; else print "-" }'
}

# Reads the options both runners take (-n RUNS, -t SECONDS, -w NAMES, -h) and
# the interpreter command after them into runs, limit, only and kx; NAME is
# the runner's name for its messages.
read_runner_options() {
    local name=$1 opt OPTIND=1
    shift
    runs=3 limit=60 only=""
    while getopts ":n:t:w:h" opt; do
        case $opt in
            n) runs=$OPTARG ;;
            t) limit=$OPTARG ;;
            w) only=$OPTARG ;;
            h) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
            *) echo "$name: bad option; see $name -h" >&2; exit 2 ;;
        esac
    done
    shift $((OPTIND - 1))
    [[ $# -ge 1 ]] || { echo "usage: $name [-n RUNS] [-t SECONDS] [-w NAMES] KX [KX_ARG...]" >&2; exit 2; }
    [[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$name: -n wants a positive integer" >&2; exit 2; }
    kx=("$@")
    command -v "${kx[0]}" >/dev/null 2>&1 || { echo "$name: no interpreter '${kx[0]}'" >&2; exit 2; }
}

# load_workloads NAME : the checksums of workloads/expected.txt into the
# associative array expected (declared by the caller), and into workloads
# the names asked for with -w (each checked), else every one in file order.
load_workloads() {
    local name=$1 w sum
    workloads=()
    while read -r w sum; do
        [[ -z $w ]] && continue
        expected[$w]=$sum
        workloads+=("$w")
    done <"$dir/expected.txt"
    if [[ -n $only ]]; then
        IFS=, read -r -a workloads <<<"$only"
        for w in "${workloads[@]}"; do
            [[ -n ${expected[$w]:-} ]] || { echo "$name: no workload '$w'" >&2; exit 2; }
        done
    fi
}

# find_peers NAME : the columns kx, python and lua (those installed), with
# program and extension (associative arrays declared by the caller) for each.
find_peers() {
    local name=$1
    columns=(kx)
    program[kx]="${kx[*]}"
    extension[kx]=kx
    python=$(find_python) && { columns+=(python); program[python]=$python; extension[python]=py; }
    lua=$(find_lua) && { columns+=(lua); program[lua]=$lua; extension[lua]=lua; }
    [[ -n $python ]] || echo "$name: no python3; its column is left out" >&2
    [[ -n $lua ]] || echo "$name: no Lua 5.4 (Debian's lua5.4 package); its column is left out" >&2
}

# print_table : the peers, then a Markdown table of cell[workload,column]
# with the ratios kx/peer.
print_table() {
    local c w header="| workload |" rule="|---|" row
    echo "- kx: ${kx[*]}"
    [[ -n $python ]] && echo "- python: $("$python" --version 2>&1) ($python)"
    [[ -n $lua ]] && echo "- lua: $("$lua" -v 2>&1 | awk '{ print $1, $2 }') ($(command -v "$lua"))"
    echo
    for c in "${columns[@]}"; do header+=" $c |"; rule+="---:|"; done
    for c in "${columns[@]:1}"; do header+=" kx/$c |"; rule+="---:|"; done
    echo "$header"
    echo "$rule"
    for w in "${workloads[@]}"; do
        row="| $w |"
        for c in "${columns[@]}"; do row+=" ${cell[$w,$c]} |"; done
        for c in "${columns[@]:1}"; do row+=" $(ratio "${cell[$w,kx]}" "${cell[$w,$c]}") |"; done
        echo "$row"
    done
}

# cell_command WORKLOAD COLUMN : sets file to the workload's program for the
# column and command to what runs it; fails when the column has no version.
cell_command() {
    file=$dir/$1.${extension[$2]}
    [[ -f $file ]] || return 1
    if [[ $2 == kx ]]; then command=("${kx[@]}"); else command=("${program[$2]}"); fi
}
