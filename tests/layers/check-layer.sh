#!/usr/bin/env bash
# Compiles one include at a time with a layer's own include directories (given after the two
# lists): every header of the first list compiles, every one of the second fails for want of it.
#   check-layer.sh CXX "allowed.h ..." "forbidden.h ..." -I... -I...
set -euo pipefail
cxx=$1 allowed=$2 forbidden=$3
shift 3
compile() {
  local header=$1
  shift
  printf '#include "%s"\n' "$header" | "$cxx" -std=c++20 -fsyntax-only "$@" -x c++ - 2>&1
}
for header in $allowed; do
  out=$(compile "$header" "$@") || { echo "layers: $header should compile here:" >&2; echo "$out" >&2; exit 1; }
done
for header in $forbidden; do
  if out=$(compile "$header" "$@"); then echo "layers: $header compiled, but the layer may not use it" >&2; exit 1; fi
  # GCC says "x.h: No such file", clang "'x.h' file not found".
  grep -Eq "$header: No such file|'$header' file not found" <<<"$out" || { echo "layers: $header failed for another reason:" >&2; echo "$out" >&2; exit 1; }
done
