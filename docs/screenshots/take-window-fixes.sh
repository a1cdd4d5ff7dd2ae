#!/usr/bin/env bash
# Takes the pictures of the window's list and text behaviour on fresh data folders, without a
# display, into docs/screenshots/window/NAME-LABEL.png:
#   docs/screenshots/take-window-fixes.sh LABEL [path/to/voicenotes]
# LABEL names the build ("before", "after"); a build without --size skips the sized pictures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
label=${1:?label}
app=${2:-"$here/../../build/default/src/app/voicenotes"}
out="$here/window"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
sized=0
"$app" --help 2>/dev/null | grep -q -- --size && sized=1

# A silent recording as the microphone and no interstitials, so nothing covers the lists.
quiet=$(mktemp -d)
trap 'rm -rf "$quiet"' EXIT
sox -n -r 16000 -c 1 -b 16 "$quiet/silence.wav" trim 0 1
mkdir -p "$quiet/config/voicenotes"
printf '[ads]\nnetwork = "none"\n' > "$quiet/config/voicenotes/voicenotes.toml"

shot() {  # shot NAME SCRIPT [ARGS...]
  local name=$1 script=$2
  shift 2
  local data
  data=$(mktemp -d)
  printf '%s\n' "$script" > "$data/script.txt"
  XDG_CONFIG_HOME="$quiet/config" "$app" --data-dir "$data" --scene 31-05-18 \
    --mic "$quiet/silence.wav" --script "$data/script.txt" \
    --screenshot "$out/$name-$label.png" "$@" || true
  rm -rf "$data"
}

create='Main/Canvas/wndCreateCat/EditPan'
long='Shopping list for the weekend: apples, pears, Donaudampfschifffahrtsgesellschaftskapitänsmützenhalterung, bread, cheese and milk. Call the dentist about Tuesday. '
shot delete-first "tap 0000Delete
frames 2"
shot rtl "tap btn_add_cat
type $create/TMPInputField \"קניות לשבת\"
tap $create/btnSave
tap btn_add_cat
type $create/TMPInputField \"قائمة التسوق\"
tap $create/btnSave
frames 2"
shot long-note "tap 0000Category
tap 0000Category
type Main/Canvas/Note/tmp_note \"$long$long$long$long$long$long\"
frames 2"
shot empty-notes "tap 0001Category
tap 0000Delete
frames 2"
if [ "$sized" = 1 ]; then
  shot wide "frames 2" --size 1280x800
  shot small-note "tap 0000Category
tap 0000Category
frames 2" --size 360x640
fi
