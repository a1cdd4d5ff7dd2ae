#!/usr/bin/env bash
# The folder libraries link one another without a cycle: read from every
# target_link_libraries(vn_X ... vn_Y ...) of src/*/CMakeLists.txt, the links sort into layers.
#   no-cycle.sh SOURCE_DIR
set -euo pipefail
edges=$(for list in "$1"/src/*/CMakeLists.txt; do
  # Each call of a folder library on one line, then "from to" for every vn_ library it links.
  tr '\n' ' ' <"$list" | grep -o 'target_link_libraries(vn_[^)]*)' | while read -r call; do
    grep -o '\bvn_[a-z_]*' <<<"$call" | awk 'NR==1 {from=$0; next} {print from, $0}'
  done || true
done)
[ -n "$edges" ] || { echo "layers: no links found under $1/src" >&2; exit 1; }
if ! out=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$out" ]; then
  echo "layers: the folder libraries link in a cycle:" >&2
  echo "$out" >&2
  exit 1
fi
