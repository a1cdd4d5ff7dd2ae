#!/usr/bin/env bash
# Runs the real program headless through both scenes on a fresh data folder, as a user's first
# launch would, and reads the notes file it wrote back with `notes show`.
set -euo pipefail
voicenotes=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

fail() { echo "smoke: $*" >&2; exit 1; }

out=$(env -u LC_ALL -u LC_MESSAGES LANG=en_GB.UTF-8 "$voicenotes" --data-dir "$data" --headless --script - <<'SCRIPT'
# the first launch offers the system language; saving hands over to the notes screen
dump Main/Canvas/Msg/wndSettings/Loading/Dropdown_Language/Label
tap btnSaveLanguage
frames 10
dump Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt
tap 0001Category
dump btnSubtxt
prefs
SCRIPT
)
echo "$out"
grep -q '"text":"English (United Kingdom)"' <<<"$out" || fail "system language not preselected"
grep -q '"text":"Categories"' <<<"$out" || fail "main button label missing"
grep -q '"text":"For notes"' <<<"$out" || fail "sub button does not name the open category"
grep -q '"FIRST_RUN":1' <<<"$out" || fail "FIRST_RUN not set"
[ -f "$data/SaveData.xml" ] || fail "no notes file"
[ "$(head -c 3 "$data/SaveData.xml" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "no byte-order mark"

shown=$("$voicenotes" notes show --file "$data/SaveData.xml")
grep -q '"name": *"Favorite poems"' <<<"$shown" || fail "notes show: $shown"

"$voicenotes" --data-dir "$data" --headless --script /dev/null --scene 31-05-18 || fail "second launch"
if "$voicenotes" --data-dir "$data" --headless --script - <<<"tap NoSuchThing" 2>/dev/null; then
  fail "a missing target must exit non-zero"
fi
echo "smoke: both scenes ran"
