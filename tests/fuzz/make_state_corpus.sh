#!/usr/bin/env bash
# Writes the seed state files of state_load_fuzz: each one SAVE of a small
# state that kx builds from an empty one (and one of the start-up state,
# prelude and all).
#   tests/fuzz/make_state_corpus.sh build/test/tools/kx/kx tests/fuzz/state_corpus
set -euo pipefail
kx=$(realpath "$1")
out=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The empty state: the leading word, then no symbol record and no type record.
printf '\x80\0\0\0\x80\0\0\0\x80\0\0\0' > "$out/empty"

# state NAME: kx reads the definitions on standard input after loading the
# empty state, then saves the state as NAME.
state() {
  { echo "(LOAD \"$work/empty\")"; cat; echo "(SAVE \"$work/$1\")"; } | "$kx" -n > /dev/null 2>&1
  mv "$work/$1" "$out/$1"
}
cp "$out/empty" "$work/empty"

echo "(SAVE \"$work/prelude\")" | "$kx" -n > /dev/null 2>&1
mv "$work/prelude" "$out/prelude"

state numbers <<'EOF'
(def a 5)
(def b -7)
(def top 2147483647)
(def bottom (sub -2147483647 1))
(def zero 0)
EOF

state strings <<'EOF'
(def s "hello")
(def e "")
(def j (strcat "two " "words"))
(def n (symstr (quote name)))
EOF

state lists <<'EOF'
(def l (list 1 "two" (quote three) (list 4 (list 5)) nil))
(def q (quote (a (b c) d)))
(def deep nil)
(repeat 40 (def deep (list deep 1)))
EOF

state sets <<'EOF'
(def s (makeset 3 1 2))
(def ss (makeset (makeset 1 2) (makeset) (makeset "x")))
(def words (makeset (quote b) (quote a)))
EOF

state mappings <<'EOF'
(def m (makeff ((quote a) 1) ((quote b) 2)))
(def r (makerel (1 "x") (1 "y") (2 "z")))
(def nested (makeff (1 (makeset 1 2)) (2 (list 3))))
EOF

state functions <<'EOF'
(def inc lambda (x) (add x 1))
(def none lambda () (quote k))
(def both lambda (x y) (let ((z (add x y))) (mul z z)))
(def maker lambda (n) (lambda (x) (add x n)))
(def add5 (maker 5))
EOF

state file <<EOF
(def h (fopen "$work/handle" "w"))
(fclose h)
EOF

state tuples <<'EOF'
(deftype P TUP (x INT) (y STR))
(def p (P 1 "q"))
(deftype Q TUP (x INT) (z LIST INT))
(def q (Q 2 (list 3 4)))
EOF

state forward <<'EOF'
(deftype Tree TUP (val INT) (kids Forest))
(deftype Forest LIST Tree)
(def t (Tree 1 (list (Tree 2 nil))))
(deftype Waits TUP (w Later))
EOF

state mactype <<'EOF'
(deftype Age INT)
(mactype Pairs REL Age STR)
(mactype Ints SET INT)
(def r (makerel ((Age 1) "x")))
EOF

state alt_eq <<'EOF'
(deftype P TUP (x INT) (y STR))
(deftype U ALT INT SYM P)
(def u (U 3))
(def w (U (P 1 "s")))
(deftype E EQ P)
(def e (E 4 "t"))
(deftype K EQ E)
(deftype Loop EQ Loop)
EOF

state collection_types <<'EOF'
(deftype S SET INT)
(deftype L LIST STR)
(deftype R REL SYM INT)
(deftype F FF SYM LIST INT)
(deftype N SET LIST SET INT)
(def s (S (makeset 1 2)))
(def f (F (makeff ((quote k) (list 1 2)))))
EOF

# Everything at once, through several SAVE and LOAD rounds.
state mixed <<EOF
(deftype P TUP (x INT) (y STR))
(deftype U ALT INT P)
(def u (U (P 1 "a")))
(def m (makeff ((quote a) (makeset 1 2))))
(def f lambda (x) (P x "f"))
(def h (fopen "$work/handle" "w"))
(fclose h)
(SAVE "$work/round")
(LOAD "$work/round")
(deftype E EQ U)
(def e (E 2))
EOF
