#!/usr/bin/env bash
# One save of the real program, traced at the file-system calls: the new notes go to a temporary
# file in the data folder, which is written, flushed, renamed over SaveData.xml, and then the
# folder is flushed so the rename itself survives a power cut.
set -euo pipefail
voicenotes=$1
trace=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
fail() {
  echo "save order: $*" >&2
  echo "--- calls:" >&2
  cat "$data.log" >&2 || true
  exit 1
}

# The first launch writes the default notes; the traced one renames a category and saves.
"$voicenotes" --data-dir "$data" --headless --scene 31-05-18 --script /dev/null
rm -f "$data.log"
VN_FS_TRACE_DIR=$data VN_FS_TRACE_LOG=$data.log LD_PRELOAD=$trace \
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
  "$voicenotes" --data-dir "$data" --headless --scene 31-05-18 --script - <<'SCRIPT'
tap 0001Edit
type Main/Canvas/wndEdit/EditPan/TMPInputField "Renamed once"
tap Main/Canvas/wndEdit/EditPan/btnSave
frames 2
SCRIPT
trap 'rm -rf "$data" "$data.log"' EXIT
grep -q "Renamed once" "$data/SaveData.xml" || fail "the rename was not saved"

saves=$(grep -c ' SaveData.xml$' <(grep '^rename ' "$data.log") || true)
[ "$saves" -eq 1 ] || fail "expected one rename over SaveData.xml, saw $saves"
temp=$(awk '$1 == "rename" && $3 == "SaveData.xml" {print $2}' "$data.log")
[ "$temp" != SaveData.xml ] || fail "SaveData.xml was written in place"

# Line numbers of each step, for the temporary file and the folder.
first() { grep -nxF -- "$1" "$data.log" | head -1 | cut -d: -f1; }
last() { grep -nxF -- "$1" "$data.log" | tail -1 | cut -d: -f1; }
opened=$(first "open $temp")
written=$(first "write $temp")
lastWrite=$(last "write $temp")
flushed=$(grep -nxE -- "(fsync|fdatasync) $temp" "$data.log" | tail -1 | cut -d: -f1)
renamed=$(first "rename $temp SaveData.xml")
folderFlush=$(awk -v after="$renamed" 'NR > after && $0 == "fsync ." {print NR; exit}' "$data.log")

[ -n "$opened" ] || fail "the temporary file $temp was not opened"
[ -n "$written" ] && [ "$written" -gt "$opened" ] || fail "the temporary file was not written"
[ -n "$flushed" ] && [ "$flushed" -gt "$lastWrite" ] || fail "the temporary file was not flushed after its last write"
[ "$renamed" -gt "$flushed" ] || fail "renamed before the flush"
[ -n "$folderFlush" ] || fail "the folder was not flushed after the rename"
echo "save order: write, flush, rename, folder flush"
