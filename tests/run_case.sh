#!/usr/bin/env bash
# Runs one script case through kx and compares its output with the .out file.
# Usage: run_case.sh KX CASE.kx STRESS(0|1)
# The case is fed to `kx -n` on standard input, standard error merged into
# standard output, the quiet-mode prompt bytes removed. A case may name its
# files with paths relative to its own folder (kx runs there). A first line
# "; no-stress" skips the case in stress mode; "; args: ..." adds kx options.
set -u
kx=$1 case=$2 stress=$3
expected=${case%.kx}.out
dir=$(dirname "$case")
if [[ $stress == 1 ]] && head -n 3 "$case" | grep -q '^; no-stress'; then
  echo "skipped in stress mode"; exit 0
fi
args=$(sed -n 's/^; args: //p' "$case" | head -n 1)
export KOWLIX_GC_STRESS=$([[ $stress == 1 ]] && echo 1 || echo 0)
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
# shellcheck disable=SC2086
(cd "$dir" && "$kx" -n $args < "$case" 2>&1; echo "[exit $?]") | tr -d '\001' > "$actual"
if ! cmp -s "$actual" "$expected"; then
  echo "FAIL: $case"
  diff -u "$expected" "$actual" | head -n 40
  exit 1
fi
