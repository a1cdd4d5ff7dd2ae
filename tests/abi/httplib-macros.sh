#!/usr/bin/env bash
# The macros of `pkg-config --cflags cpp-httplib` decide the layout of the library's classes
# (an OpenSSL-enabled Client is larger): every object that includes httplib.h must be compiled
# with all of them, or it and the shared library disagree on sizes and overwrite each other's
# memory. Reads ninja's recorded header dependencies and the compile commands of a build tree.
#   httplib-macros.sh NINJA BUILD_DIR -DMACRO...
set -euo pipefail
ninja=$1 build=$2
shift 2
[ $# -gt 0 ] || { echo "httplib-macros: no macros given" >&2; exit 1; }
mapfile -t objects < <("$ninja" -C "$build" -t deps |
  awk '/^[^ ].*: #deps/ { obj = substr($1, 1, length($1) - 1) } /\/httplib\.h$/ { print obj }' |
  sort -u)
[ ${#objects[@]} -gt 0 ] || { echo "httplib-macros: no object includes httplib.h (not built?)" >&2; exit 1; }
bad=0
for obj in "${objects[@]}"; do
  command=$(grep -F -- " -o $obj -c " "$build/compile_commands.json") ||
    { echo "httplib-macros: no compile command for $obj" >&2; bad=1; continue; }
  for macro in "$@"; do
    if ! grep -qF -- " $macro " <<<"$command"; then
      echo "httplib-macros: $obj includes httplib.h but is compiled without $macro" >&2
      bad=1
    fi
  done
done
exit "$bad"
