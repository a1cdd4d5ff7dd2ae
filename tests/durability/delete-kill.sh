#!/usr/bin/env bash
# Deletes and undoes notes and categories in the real program and kills it (SIGKILL) at random
# moments, hundreds of times: every record must stay in the notes file, in the trash, or in
# both. Each round starts from the same notes file of 4 categories with 30 notes each.
#   delete-kill.sh path/to/voicenotes [ROUNDS]
set -euo pipefail
voicenotes=$1
rounds=${2:-200}
parallel=4
# The rounds dictate nothing: no offline recognizer is started, so each launch stays short.
export VOICENOTES_SPEECHD=/nonexistent
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/SaveData.xml" <<'PY'
import sys
out = ['\ufeff<?xml version="1.0" encoding="utf-8"?><NotesData xmlns:xsd="http://www.w3.org/2001/'
       'XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><_Cat>']
for c in range(4):
    out.append(f'<Category><menu>0</menu><color>{c}</color><name>c{c}</name><_Note>')
    for n in range(30):
        out.append(f'<Notes><menu>0</menu><color>0</color><shorttext>c{c}n{n}</shorttext>'
                   f'<fulltext>text {c} {n}</fulltext></Notes>')
    out.append('</_Note></Category>')
out.append('</_Cat></NotesData>')
open(sys.argv[1], 'w', encoding='utf-8').write(''.join(out))
PY

# Notes deleted from the list and from their panel and undone, a category deleted and undone,
# and one note a block deleted for good: about half a second of deletes after the start.
{
  for _ in $(seq 28); do
    echo "tap 0000Category"
    echo "tap 0000Delete"
    echo "tap btnUndo"
    echo "tap 0001Category"
    echo "tap Main/Canvas/Note/NoteList/Note1/0000Delete"
    echo "tap btnUndo"
    echo "tap btnMain"
    echo "tap 0001Delete"
    echo "tap btnUndo"
    echo "tap 0003Category"
    echo "tap 0000Delete"
    echo "tap btnMain"
  done
} > "$work/script.txt"

# How long one uninterrupted run takes here (a sanitizer build starts far slower): the kills
# fall at random moments within it.
mkdir "$work/timing"
cp "$work/SaveData.xml" "$work/timing/"
started=$(date +%s%N)
"$voicenotes" --data-dir "$work/timing" --pref FIRST_RUN=1 --headless --scene 31-05-18 \
  --script "$work/script.txt" >/dev/null 2>"$work/timing.err" ||
  { echo "delete kill: the script does not run to its end:" >&2; cat "$work/timing.err" >&2; exit 1; }
span=$(( ($(date +%s%N) - started) / 1000000 ))

# One round in its own folder; prints "landed" when the kill came after the first delete and
# before the script's end.
round() {
  local dir=$work/round$1
  rm -rf "$dir"
  mkdir "$dir"
  cp "$work/SaveData.xml" "$dir/"
  "$voicenotes" --data-dir "$dir" --pref FIRST_RUN=1 --headless --scene 31-05-18 \
    --script "$work/script.txt" >/dev/null 2>&1 &
  local pid=$!
  sleep "$(awk -v seed="$1$RANDOM" -v span="$span" 'BEGIN { srand(seed); printf "%.3f", rand() * span / 1000 }')"
  local killed=no
  if kill -KILL "$pid" 2>/dev/null; then killed=yes; fi
  wait "$pid" 2>/dev/null || true
  "$voicenotes" notes show --file "$dir/SaveData.xml" > "$dir/notes.json" ||
    { echo "round $1: the notes file does not read"; return 1; }
  "$voicenotes" --data-dir "$dir" notes trash > "$dir/trash.jsonl" ||
    { echo "round $1: the trash does not read"; return 1; }
  python3 - "$dir" "$1" "$killed" <<'PY'
import json, os, sys
folder, name, killed = sys.argv[1], sys.argv[2], sys.argv[3] == "yes"
have = set()
for c in json.load(open(os.path.join(folder, "notes.json")))["_Cat"] or []:
    for n in c["_Note"] or []:
        have.add((c["name"], n["shorttext"]))
for line in open(os.path.join(folder, "trash.jsonl")):
    e = json.loads(line)
    if e["kind"] == "note":
        have.add((e["category"]["name"], e["note"]["shorttext"]))
    else:
        for n in e["category"]["_Note"] or []:
            have.add((e["category"]["name"], n["shorttext"]))
lost = [f"c{c}n{n}" for c in range(4) for n in range(30) if (f"c{c}", f"c{c}n{n}") not in have]
if lost:
    print(f"round {name}: in neither file: {' '.join(lost)}")
    sys.exit(1)
if killed and os.path.exists(os.path.join(folder, "Trash.jsonl")):
    print("landed")
PY
  rm -rf "$dir"
}

landed=0
failed=0
for ((start = 0; start < rounds; start += parallel)); do
  pids=()
  for ((r = start; r < start + parallel && r < rounds; ++r)); do
    round "$r" > "$work/out$r" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  for ((r = start; r < start + parallel && r < rounds; ++r)); do
    grep -v '^landed$' "$work/out$r" >&2 || true
    if grep -qx landed "$work/out$r"; then landed=$((landed + 1)); fi
  done
done
echo "delete kill: $rounds kills within a run of $span ms, $landed during deletes, $failed with a record lost"
[ "$failed" -eq 0 ] || exit 1
# Kills that all came before the first delete would prove nothing.
[ "$landed" -ge $((rounds / 4)) ] || { echo "delete kill: too few kills landed during deletes" >&2; exit 1; }
