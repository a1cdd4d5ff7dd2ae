#!/usr/bin/env bash
# Two computers' notes kept alike by two real Syncthing daemons on this machine: each app's
# notes folder is one side of a shared folder. Both apps edit at the same time (adds, edits,
# deletes on both), then one app runs while the other's change arrives. Afterwards both notes
# files hold the same records and every record either app made is there.
#   two-syncthing.sh path/to/voicenotes
# Nothing leaves this machine: the daemons listen on 127.0.0.1 only, know each other by that
# address, and have discovery, relays, NAT traversal, usage and crash reports and upgrades off.
set -euo pipefail
voicenotes=$1

if ! command -v syncthing >/dev/null 2>&1; then
  echo "SKIP: syncthing is not installed (scripts/install-deps installs it)"
  exit 77
fi

work=$(mktemp -d)
daemons=()
cleanup() {
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${VN_KEEP_SYNC_TEST:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "two-syncthing: $*" >&2
  for side in a b; do
    echo "--- syncthing $side" >&2
    tail -n 20 "$work/st-$side.log" >&2 || true
    echo "--- app $side" >&2
    for err in "$work/app-$side".*.err; do echo "$err" >&2; cat "$err" >&2; done
    ls -la "$work/notes-$side" >&2 || true
  done
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

export STNOUPGRADE=1 STNODEFAULTFOLDER=1
declare -A id port
for side in a b; do
  syncthing generate --home="$work/st-$side" --no-default-folder --skip-port-probing \
    >/dev/null 2>&1 || fail "syncthing generate failed"
  id[$side]=$(syncthing serve --home="$work/st-$side" --device-id)
  port[$side]=$(free_port)
  mkdir -p "$work/notes-$side/.stfolder"
  # Per computer: the merge base, temporary files of crash-safe saves, merged conflict copies.
  printf '%s\n' '.SaveData.base.xml' '.SaveData.base.xml.tmp-*' '.SaveData.xml.tmp-*' \
    '.Trash.jsonl.tmp-*' '*.merged' > "$work/notes-$side/.stignore"
  mkdir -p "$work/config-$side/voicenotes"
  printf '[notes]\nfolder = "%s"\n' "$work/notes-$side" > "$work/config-$side/voicenotes/voicenotes.toml"
done

configure() {  # side, other side
  python3 - "$work/st-$1/config.xml" "${id[$1]}" "${id[$2]}" "${port[$1]}" "${port[$2]}" \
    "$work/notes-$1" "$(free_port)" <<'PY'
import copy
import sys
import xml.etree.ElementTree as ET
path, me, other, my_port, other_port, folder, gui_port = sys.argv[1:]
tree = ET.parse(path)
root = tree.getroot()
options = root.find("options")
def set_option(name, value):
    for node in options.findall(name):
        options.remove(node)
    ET.SubElement(options, name).text = value
set_option("listenAddress", f"tcp://127.0.0.1:{my_port}")
for name, value in [("globalAnnounceEnabled", "false"), ("localAnnounceEnabled", "false"),
                    ("relaysEnabled", "false"), ("natEnabled", "false"),
                    ("urAccepted", "-1"), ("urSeen", "3"), ("crashReportingEnabled", "false"),
                    ("autoUpgradeIntervalH", "0"), ("startBrowser", "false"),
                    ("stunKeepaliveStartS", "0"), ("stunKeepaliveMinS", "0"),
                    ("announceLANAddresses", "false"), ("reconnectionIntervalS", "1"),
                    ("setLowPriority", "false")]:
    set_option(name, value)
for node in options.findall("stunServer"):
    options.remove(node)
gui = root.find("gui")
gui.set("enabled", "false")
gui.find("address").text = f"127.0.0.1:{gui_port}"
device = ET.SubElement(root, "device", id=other, name="other", compression="metadata",
                       introducer="false")
ET.SubElement(device, "address").text = f"tcp://127.0.0.1:{other_port}"
ET.SubElement(device, "autoAcceptFolders").text = "false"
# The shared folder from the generated defaults (which keep conflict copies), rescanned often.
shared = copy.deepcopy(root.find("defaults").find("folder"))
shared.set("id", "voicenotes")
shared.set("label", "voicenotes")
shared.set("path", folder)
shared.set("rescanIntervalS", "1")
shared.set("fsWatcherEnabled", "true")
shared.set("fsWatcherDelayS", "1")
for node in shared.findall("device"):
    shared.remove(node)
for device_id in (me, other):
    ET.SubElement(shared, "device", id=device_id)
shared.find("minDiskFree").text = "0"
if shared.find("maxConflicts") is None:
    ET.SubElement(shared, "maxConflicts").text = "10"
root.insert(0, shared)
tree.write(path)
PY
}
configure a b
configure b a

# The notes both computers start from: on a, synced to b before either app runs.
python3 - "$work/notes-a/SaveData.xml" <<'PY'
import sys
out = ['\ufeff<?xml version="1.0" encoding="utf-8"?><NotesData xmlns:xsd="http://www.w3.org/2001/'
       'XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><_Cat>']
for c in range(3):
    out.append(f'<Category><menu>0</menu><color>{c}</color><name>c{c}</name><_Note>')
    for n in range(3):
        out.append(f'<Notes><menu>0</menu><color>0</color><shorttext>c{c}n{n}</shorttext>'
                   f'<fulltext>text {c} {n}</fulltext></Notes>')
    out.append('</_Note></Category>')
out.append('</_Cat></NotesData>')
open(sys.argv[1], 'w', encoding='utf-8').write(''.join(out))
PY

for side in a b; do
  syncthing serve --home="$work/st-$side" --no-browser --no-restart --no-upgrade \
    --logfile="$work/st-$side.log" >/dev/null 2>&1 &
  daemons+=($!)
done

# Waits (up to $1 s) until both notes files hold the same bytes and no conflict copy is left.
wait_alike() {
  local until=$((SECONDS + $1))
  while ((SECONDS < until)); do
    if [ -f "$work/notes-a/SaveData.xml" ] && [ -f "$work/notes-b/SaveData.xml" ] &&
      cmp -s "$work/notes-a/SaveData.xml" "$work/notes-b/SaveData.xml" &&
      ! ls "$work"/notes-?/SaveData.sync-conflict-*.xml >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.5
  done
  return 1
}
wait_alike 30 || fail "the starting notes did not reach b"

app() {  # side, name of the run, then the script on standard input
  XDG_CONFIG_HOME=$work/config-$1 "$voicenotes" --verbose --data-dir "$work/data-$1" --pref FIRST_RUN=1 \
    --pref LANGUAGE=2 --headless --scene 31-05-18 --script - >/dev/null 2>"$work/app-$1.$2.err"
}

# At the same time: a renames c1, deletes c0n0, adds a category; b edits c2n1 and adds one.
# Each app keeps running a while, so that the other's save reaches it as it runs.
app a both <<'SCRIPT' &
tap 0001Edit
type Main/Canvas/wndEdit/EditPan/TMPInputField "c1 renamed on a"
tap Main/Canvas/wndEdit/EditPan/btnSave
tap 0000Category
tap 0000Delete
tap btnMain
tap btn_add_cat
type Main/Canvas/wndCreateCat/EditPan/TMPInputField "new on a"
tap Main/Canvas/wndCreateCat/EditPan/btnSave
settle
sleep 8
SCRIPT
first=$!
app b both <<'SCRIPT' || fail "app b did not run to its end"
tap 0002Category
tap 0001Category
type tmp_note "text 2 1, edited on b"
tap btnMain
tap btn_add_cat
type Main/Canvas/wndCreateCat/EditPan/TMPInputField "new on b"
tap Main/Canvas/wndCreateCat/EditPan/btnSave
settle
sleep 8
SCRIPT
wait "$first" || fail "app a did not run to its end"
# Whatever conflict copies came late are merged by the next run on either side.
wait_alike 20 || {
  app a again <<<'sleep 3' || fail "app a did not start again"
  app b again <<<'sleep 3' || fail "app b did not start again"
  wait_alike 20
} || fail "the notes files did not become alike after both edited"

# Then a runs while b's change arrives, and saves a change of its own after it.
app a running <<'SCRIPT' &
sleep 6
tap btn_add_cat
type Main/Canvas/wndCreateCat/EditPan/TMPInputField "later on a"
tap Main/Canvas/wndCreateCat/EditPan/btnSave
settle
sleep 4
SCRIPT
running=$!
sleep 1
app b later <<'SCRIPT' || fail "app b did not run to its end"
tap btn_add_cat
type Main/Canvas/wndCreateCat/EditPan/TMPInputField "later on b"
tap Main/Canvas/wndCreateCat/EditPan/btnSave
settle
SCRIPT
wait "$running" || fail "app a did not run to its end"
wait_alike 20 || fail "the notes files did not become alike after a ran while b saved"

XDG_CONFIG_HOME=$work/config-a "$voicenotes" --data-dir "$work/data-a" notes show > "$work/a.json" ||
  fail "notes show does not follow the notes folder"
python3 - "$work/a.json" <<'PY' || fail "a record is lost"
import json, sys
data = json.load(open(sys.argv[1]))
names = [c["name"] for c in data["_Cat"]]
texts = {n["fulltext"] for c in data["_Cat"] for n in (c["_Note"] or [])}
missing = [n for n in ["c0", "c1 renamed on a", "c2", "new on a", "new on b", "later on a",
                       "later on b"] if n not in names]
missing += [t for t in ["text 0 1", "text 0 2", "text 1 0", "text 2 1, edited on b", "text 2 2"]
            if t not in texts]
if missing:
    sys.exit("missing: " + ", ".join(missing) + "\nnames: " + ", ".join(names))
PY
echo "two-syncthing: both notes files alike, nothing lost"
