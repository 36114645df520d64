#!/usr/bin/env bash
# Writes the seeds of eval_fuzz: every expression typed in the script cases
# under tests/scripts, one a file named by its hash, but those that name a
# primitive eval_fuzz refuses (safe_interpreter.cpp keeps the same list);
# then, with the target given, only the seeds that add to its coverage.
#   tests/fuzz/make_eval_corpus.sh tests/scripts tests/fuzz/eval_corpus [build/fuzz/tests/fuzz/eval_fuzz]
set -euo pipefail
scripts=$(realpath "$1")
out=$(realpath "$2")
target=${3:+$(realpath "$3")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/all"

refused=" sh popen pclose fopen fclose getc fgets putc fputs load LOAD SAVE ! read readf writef m2read m2write
  nwrite while repeat alloc expand trace ed nload getas "

# One expression a record, separated by NUL: input lines (not comments)
# joined until the parentheses outside strings and comments balance.
expressions() {
  find "$scripts" -name '*.kx' | sort | xargs cat | awk '
    /^;/ { next }
    {
      text = (depth > 0) ? text "\n" $0 : $0
      for (i = 1; i <= length($0); i++) {
        c = substr($0, i, 1)
        if (in_string) {
          if (c == "\\") i++
          else if (c == "\"") in_string = 0
        } else if (c == "\"") in_string = 1
        else if (c == ";") break
        else if (c == "(") depth++
        else if (c == ")") depth--
      }
      in_string = 0
      if (depth <= 0) {
        if (text ~ /[^ \t]/) printf "%s%c", text, 0
        depth = 0
        text = ""
      }
    }'
}

# The names of an expression, strings and comments taken out.
names() {
  sed -e 's/"\([^"\\]\|\\.\)*"/ /g' -e 's/;.*$//' | tr "()'\t\n" '     ' | tr -s ' ' '\n'
}

while IFS= read -r -d '' expression; do
  skip=0
  while read -r name; do
    [[ -n $name && $refused == *" $name "* ]] && { skip=1; break; }
  done < <(names <<<"$expression")
  (( skip )) && continue
  hash=$(printf '%s' "$expression" | sha1sum | cut -c1-16)
  printf '%s' "$expression" > "$work/all/$hash"
done < <(expressions)

if [[ -n $target ]]; then
  mkdir "$work/kept"
  (cd "$work" && "$target" -merge=1 kept all > merge.log 2>&1)
  # libFuzzer names what it keeps by the whole hash of the text.
  for seed in "$work/kept/"*; do
    name=$(basename "$seed")
    cp "$seed" "$out/${name:0:16}"
  done
else
  cp "$work/all/"* "$out/"
fi
