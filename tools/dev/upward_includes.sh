#!/usr/bin/env bash
# Lists the #include lines of the interpreter that point up the layers
# (store, eval, types, io, state, builtins, embed, lowest first), and counts them.
# usage: upward_includes.sh [INTERPRETER_DIR]
set -u
dir=${1:-$(cd "$(dirname "$0")/../../interpreter" && pwd)}
rank() {
  case $1 in
    include) echo 0 ;; store) echo 1 ;; eval) echo 2 ;; types) echo 3 ;;
    io) echo 4 ;; state) echo 5 ;; builtins) echo 6 ;; embed) echo 7 ;; *) echo -1 ;;
  esac
}
count=0
while IFS=: read -r file _ line; do
  from=${file#"$dir"/}; from=${from%%/*}
  to=$(sed -n 's/^#include "\([a-z]*\)\/.*"/\1/p' <<<"$line")
  [[ -z $to ]] && continue
  if (( $(rank "$to") > $(rank "$from") )); then
    echo "${file#"$dir"/}: $line"
    count=$((count + 1))
  fi
done < <(grep -rn '^#include "' "$dir" --include=*.cpp --include=*.h)
echo "upward includes: $count"
