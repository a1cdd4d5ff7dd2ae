#!/usr/bin/env bash
# Where the real program's log lines go: standard error (never standard output, where scripts read
# JSON lines) at the level --verbose or VOICENOTES_LOG sets, and for a window run also the log file
# under $XDG_STATE_HOME.
set -uo pipefail
voicenotes=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

printf 'dump Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt\nprefs\ntap btn_add_cat\ntap Main/Canvas/wndCreateCat/EditPan/btnSave\nframes 2\n' \
  >"$work/script.txt"
# A preference store that is no database: the run moves it aside and warns.
damaged() { rm -rf "$1"; mkdir -p "$1"; head -c 8192 /dev/urandom >"$1/prefs.sqlite3"; }

damaged "$work/d1"
env -u VOICENOTES_LOG "$voicenotes" --data-dir "$work/d1" --scene 31-05-18 --headless \
  --script "$work/script.txt" >"$work/out" 2>"$work/err" || fail "run exited $?"
grep -q "preferences" "$work/err" || fail "the warning is not on standard error: $(head -c 300 "$work/err")"
python3 -c '
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert lines, "no output"
for line in lines: json.loads(line)
' "$work/out" || fail "standard output is not pure JSON lines: $(head -c 300 "$work/out")"

# level: error hides the warning; debug (and --verbose) shows the debug lines; a bogus level says so
damaged "$work/d2"
VOICENOTES_LOG=error "$voicenotes" --data-dir "$work/d2" --scene 31-05-18 --headless \
  --script "$work/script.txt" >/dev/null 2>"$work/err"
grep -q "preferences" "$work/err" && fail "VOICENOTES_LOG=error still shows a warning"
for how in "VOICENOTES_LOG=debug" "--verbose"; do
  rm -rf "$work/d3"
  if [ "$how" = --verbose ]; then
    env -u VOICENOTES_LOG "$voicenotes" --verbose --data-dir "$work/d3" --scene 31-05-18 --headless \
      --script "$work/script.txt" >/dev/null 2>"$work/err"
  else
    env VOICENOTES_LOG=debug "$voicenotes" --data-dir "$work/d3" --scene 31-05-18 --headless \
      --script "$work/script.txt" >/dev/null 2>"$work/err"
  fi
  grep -q "file saved" "$work/err" || fail "$how shows no debug line"
done
VOICENOTES_LOG=loud "$voicenotes" --data-dir "$work/d3" --scene 31-05-18 --headless \
  --script "$work/script.txt" >/dev/null 2>"$work/err"
grep -q "VOICENOTES_LOG=loud names no level" "$work/err" || fail "a bogus level is not reported"

# A window run also keeps its lines in the state folder's log file.
if [ -n "$(ls /usr/lib/*/qt6/plugins/platforms/libqoffscreen.so 2>/dev/null)" ]; then
  damaged "$work/d4"
  env -u VOICENOTES_LOG XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen "$voicenotes" \
    --data-dir "$work/d4" --scene 31-05-18 --script "$work/script.txt" >/dev/null 2>&1 ||
    fail "window run exited $?"
  log="$work/state/voicenotes/voicenotes.log"
  grep -q "preferences" "$log" 2>/dev/null || fail "the window run's warning is not in $log"
  [ "$(stat -c %a "$work/state/voicenotes")" = 700 ] || fail "the log folder is not private"
fi

[ "$failed" -eq 0 ] && echo "log streams: all as expected"
exit "$failed"
