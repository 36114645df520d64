#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it from there alone: run
# paths that stay inside the prefix, the programs (kx with seca and any2sexp
# through the prelude, rvz99 in batch mode on the installed sample), and a
# host built against the prefix through find_package and through pkg-config.
# usage: check_install.sh BUILD SOURCE WORK LIBDIR GENERATOR C_COMPILER [C_FLAGS]
set -euo pipefail
build=$1 source=$2 work=$3 libdir=$4 generator=$5 cc=$6 cflags=${7:-}
prefix=$work/prefix
fail() { echo "check_install: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
unset LD_LIBRARY_PATH
export PATH=$prefix/bin:/usr/bin:/bin

for f in bin/kx bin/seca bin/any2sexp bin/rvz99 include/kowlix/kowlix.h include/kowlix/velapi.h \
  include/kowlix/veltra.h "$libdir"/cmake/kowlix/kowlixConfig.cmake "$libdir"/cmake/kowlix/kowlixConfigVersion.cmake \
  "$libdir"/pkgconfig/kowlix.pc "$libdir"/pkgconfig/velapi.pc share/man/man1/kx.1 share/man/man1/seca.1 \
  share/man/man1/any2sexp.1 share/man/man1/rvz99.1 share/doc/kowlix/notation.md share/doc/kowlix/LICENSE \
  share/kowlix/rvz99/olap.met share/kowlix/rvz99/vendas.csv share/kowlix/rvz99/rvz99.UDL share/kowlix/rvz99/help.html \
  share/kowlix/samples/sample.kx; do
  [[ -e $prefix/$f ]] || fail "not installed: $f"
done

# Each library is named by its SONAME with the version links beside it; every
# run path of an installed file starts at $ORIGIN and ends inside the prefix;
# the loader finds this project's libraries in the prefix.
real_prefix=$(realpath "$prefix")
for name in kowlix veltra velapi; do
  lib=$prefix/$libdir/lib$name.so
  [[ -L $lib && -L $lib.0 && -f $lib.0.1.0 ]] || fail "lib$name.so: version links missing"
  readelf -d "$lib.0.1.0" | grep -q "Library soname: \[lib$name.so.0\]" || fail "lib$name.so: no SONAME lib$name.so.0"
done
for file in "$prefix"/bin/* "$prefix/$libdir"/lib*.so.0.1.0; do
  paths=$(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  [[ -n $paths ]] || fail "$file: no run path"
  IFS=: read -ra entries <<<"$paths"
  for entry in "${entries[@]}"; do
    [[ $entry == '$ORIGIN'* ]] || fail "$file: run path $entry is not relative to the file"
    resolved=$(realpath -m "$(dirname "$file")/${entry#'$ORIGIN'}")
    [[ $resolved == "$real_prefix"/* ]] || fail "$file: run path $entry leads out of the prefix ($resolved)"
  done
  if ldd "$file" | grep -E 'lib(kowlix|veltra|velapi)\.so' | grep -v -- "=> $real_prefix/" | grep -q .; then
    fail "$file: a library of the project found outside the prefix: $(ldd "$file" | grep -E 'kowlix|veltra|velapi')"
  fi
done

# kx from the prefix; nload and getas find seca and any2sexp on PATH.
out=$(echo '(add 1 2)' | "$prefix/bin/kx" -n | tr -d '\001')
[[ $out == "3 " ]] || fail "kx -n: (add 1 2) gave '$out'"
mkdir -p "$work/kx"
printf 'def square(x) = x * x;\n' >"$work/kx/square.ntn"
out=$(cd "$work/kx" && printf '(nload "square.ntn")\n(square 7)\n(getas "printf %s" nil)\n' "'a\\\\nb\\\\n'" \
  | "$prefix/bin/kx" -n | tr -d '\001')
[[ $out == $'_tmp \n49 \n< a  b >' ]] || fail "kx: nload and getas from the prefix gave: $out"

# rvz99 from the prefix on a copy of the installed sample: the bridge library
# comes from the prefix's library folder.
mkdir -p "$work/run"
cp "$prefix"/share/kowlix/rvz99/* "$work/run/"
(cd "$work/run" && "$prefix/bin/rvz99" --batch --attributes Ano --monoid add,0 >"$work/rvz99.out" 2>"$work/rvz99.err") \
  || fail "rvz99 --batch from the prefix failed: $(cat "$work/rvz99.err")"
head -1 "$work/rvz99.out" | grep -q "Ano" || fail "rvz99 --batch: no header line: $(cat "$work/rvz99.out")"
(($(wc -l <"$work/rvz99.out") > 1)) || fail "rvz99 --batch: no rows"

# The example host, through find_package and through pkg-config.
expected=$'span 1 5: < 1  2  3  4  5 >\nsum: 15\nset: { < 1  2  3 >}\nelement: 7\nelement: 8\nelement: 9'
cmake -S "$source/examples" -B "$work/host-cmake" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >"$work/host-cmake.log" || fail "examples: configure failed"
cmake --build "$work/host-cmake" >>"$work/host-cmake.log" || fail "examples: build failed"
out=$("$work/host-cmake/host" 2>"$work/host-cmake.err")
[[ $out == "$expected" ]] || fail "examples (find_package): host printed: $out"
grep -q "error:" "$work/host-cmake.err" || fail "examples: the failing evaluation reported nothing"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[[ $(pkg-config --variable=prefix kowlix) == "$prefix" ]] || fail "kowlix.pc: wrong prefix"
# shellcheck disable=SC2046,SC2086
"$cc" $cflags -Wall -Wextra -Werror "$source/examples/host.c" $(pkg-config --cflags --libs kowlix velapi) \
  -Wl,-rpath,"$prefix/$libdir" -o "$work/host-pc" || fail "examples: host.c does not build with pkg-config"
out=$("$work/host-pc" 2>/dev/null)
[[ $out == "$expected" ]] || fail "examples (pkg-config): host printed: $out"
echo "check_install: $prefix works"
