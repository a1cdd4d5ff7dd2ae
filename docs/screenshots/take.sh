#!/usr/bin/env bash
# Takes the README's screenshots of the window on a fresh data folder, without a display:
#   docs/screenshots/take.sh [path/to/voicenotes]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=${1:-"$here/../../build/default/src/app/voicenotes"}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen

shot() {  # shot NAME SCRIPT
  printf '%s\n' "$2" > "$data/script.txt"
  "$app" --data-dir "$data" --scene 31-05-18 --script "$data/script.txt" --screenshot "$here/$1.png"
}

shot categories "frames 1"
shot notes "tap 0000Category"
shot note "tap 0000Category
tap 0000Category"
shot edit "tap 0001Edit"
