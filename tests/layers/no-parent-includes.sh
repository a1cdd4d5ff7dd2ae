#!/usr/bin/env bash
# An include that climbs out of its folder ("../screen/UI.h") would reach a folder its library
# does not link through the folder's link, past the layers' include directories: none may exist.
#   no-parent-includes.sh SOURCE_DIR
set -euo pipefail
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' "$1/src"; then
  echo "layers: the includes above climb out of their folder; name the folder instead" >&2
  exit 1
fi
