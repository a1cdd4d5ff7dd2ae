#!/usr/bin/env bash
# The real program where a user's machine fails it: a data folder that became read-only, a
# file-size limit below the notes file, memory running out while a large file loads, a notes file
# linked into another folder. No failure may end as exit 0 with the edit lost, and no file that
# could not be loaded may be saved over.
set -uo pipefail
voicenotes=$1
work=$(mktemp -d)
cleanup() {
  umount -l "$work/ro" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# These runs dictate nothing: no offline recognizer is started, so each launch stays short.
export VOICENOTES_SPEECHD=/nonexistent
run() { "$voicenotes" --headless --scene 31-05-18 "$@"; }
rename_script() {
  cat <<SCRIPT
tap 0001Edit
type Main/Canvas/wndEdit/EditPan/TMPInputField "$1"
tap Main/Canvas/wndEdit/EditPan/btnSave
frames 2
SCRIPT
}

# 1. A data folder that became read-only: the edit cannot be saved, the run says so and fails.
if mkdir -p "$work/ro" && mount -t tmpfs -o size=8m tmpfs "$work/ro" 2>/dev/null; then
  run --data-dir "$work/ro" --script /dev/null >/dev/null 2>&1
  before=$(md5sum <"$work/ro/SaveData.xml")
  mount -o remount,ro "$work/ro"
  { rename_script "Never saved"; printf "wait 3\nsettle\nframes 2\ndump Main/Canvas/SaveErrorBar\n"; } |
    run --data-dir "$work/ro" --script - >"$work/out" 2>"$work/err"
  status=$?
  grep -q '"active":true.*"text":"Notes not saved: .*Read-only file system"' "$work/out" ||
    fail "read-only folder: the save error bar does not show the reason"
  [ "$status" -eq 1 ] || fail "read-only folder: exit $status, expected 1"
  grep -q "the notes are not saved: .*Read-only file system" "$work/err" ||
    fail "read-only folder: no reason on standard error: $(cat "$work/err")"
  [ "$(md5sum <"$work/ro/SaveData.xml")" = "$before" ] || fail "read-only folder: file changed"
  umount -l "$work/ro"
else
  echo "skipped the read-only folder: mounting a tmpfs needs root"
fi

# 2. A file-size limit below the notes file: the save fails as a save, the run is not killed.
data=$work/limit
run --data-dir "$data" --script /dev/null >/dev/null 2>&1
before=$(md5sum <"$data/SaveData.xml")
(ulimit -f 1; rename_script "$(head -c 3000 /dev/zero | tr '\0' x)" |
  run --data-dir "$data" --script - >/dev/null 2>"$work/err")
status=$?
[ "$status" -eq 1 ] || fail "file-size limit: exit $status, expected 1 ($(cat "$work/err"))"
grep -q "File too large" "$work/err" || fail "file-size limit: no reason: $(cat "$work/err")"
[ "$(md5sum <"$data/SaveData.xml")" = "$before" ] || fail "file-size limit: file changed"
ls -A "$data" | grep -q '\.tmp-' && fail "file-size limit: a temporary file was left"

# 3. Memory running out while a large file loads: the file stays, the run does not save over it.
data=$work/memory
mkdir -p "$data"
{
  printf '\xEF\xBB\xBF<?xml version="1.0" encoding="utf-8"?><NotesData><_Cat><Category><name>big</name><_Note>'
  for ((i = 0; i < 3000; i++)); do
    printf '<Notes><shorttext>n</shorttext><fulltext>%s</fulltext></Notes>' "$(head -c 10000 /dev/zero | tr '\0' y)"
  done
  printf '</_Note></Category></_Cat></NotesData>'
} >"$data/SaveData.xml"
cp "$data/SaveData.xml" "$work/memory.orig"
create='tap Main/Canvas/CatList/btn_add_cat
type Main/Canvas/wndCreateCat/EditPan/TMPInputField "New"
tap Main/Canvas/wndCreateCat/EditPan/btnSave
frames 2'
# Stepped from a limit at which the program cannot start to one at which it loads everything:
# at every step the file is either as it was or holds all of it and the new category.
if [ -z "${ASAN_OPTIONS:-}" ]; then
  for limit in 100000 130000 150000 170000 200000 250000 400000; do
    (ulimit -v $limit; echo "$create" |
      run --data-dir "$data" --pref FIRST_RUN=1 --script - >/dev/null 2>"$work/err")
    if ! cmp -s "$data/SaveData.xml" "$work/memory.orig"; then
      notes=$(grep -o '<Notes>' "$data/SaveData.xml" | wc -l)
      if [ "$notes" -ne 3000 ] || ! grep -q '<name>New</name>' "$data/SaveData.xml"; then
        fail "memory limit $limit: the file lost notes ($notes left): $(tail -c 300 "$work/err")"
      fi
      cp "$work/memory.orig" "$data/SaveData.xml"
    fi
    # The notes file, and its merge base when a run loaded or saved it; no temporary file.
    [ "$(ls -A "$data" | grep -v '^\.SaveData\.base\.xml$' | grep -c SaveData)" -eq 1 ] ||
      fail "memory limit $limit: other files: $(ls -A "$data")"
  done
else
  echo "skipped the memory limit: a sanitizer owns the address space"
fi

# 4. A notes file linked into another folder is saved through the link.
data=$work/linked
mkdir -p "$data" "$work/synced"
run --data-dir "$data" --script /dev/null >/dev/null 2>&1
mv "$data/SaveData.xml" "$work/synced/notes.xml"
ln -s ../synced/notes.xml "$data/SaveData.xml"
rename_script "Through the link" | run --data-dir "$data" --script - >/dev/null 2>"$work/err" ||
  fail "linked file: exit $? ($(cat "$work/err"))"
[ -L "$data/SaveData.xml" ] || fail "linked file: the link was replaced by a file"
grep -q "Through the link" "$work/synced/notes.xml" || fail "linked file: the target was not saved"

# 5. The data folder and notes file are the user's alone.
data=$work/private
(umask 022; run --data-dir "$data/sub" --script /dev/null >/dev/null 2>&1)
[ "$(stat -c %a "$data/sub")" = 700 ] || fail "data folder is $(stat -c %a "$data/sub"), not 700"
[ "$(stat -c %a "$data/sub/SaveData.xml")" = 600 ] || fail "notes file is not 600"
[ "$(stat -c %a "$data/sub/prefs.sqlite3")" = 600 ] || fail "preferences are not 600"

[ "$failures" -eq 0 ] || exit 1
echo "faults: every failure kept the notes and was told"
