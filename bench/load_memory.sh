#!/usr/bin/env bash
# Peak memory of the real program opening the notes screen on a large notes file, against the
# same program on the default notes in the same run (GNU time's maximum resident set size).
# Prints the file's size, both peaks and the ratio of the extra memory to the file's bytes.
#   bench/load_memory.sh PROGRAM CATEGORIES NOTES_EACH [BODY_BYTES]
# e.g. 100 1000 300 (100,000 notes, about 34 MB) or 100000 0 (100,000 categories).
# A service key is set so that neither run starts the offline recognizer: GNU time reports the
# largest of the process and its children, and the recognizer alone is larger than the app.
set -euo pipefail
program=$1 categories=$2 each=$3 body=${4:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/large" "$work/default"
python3 - "$work/large/SaveData.xml" "$categories" "$each" "$body" <<'PY'
import sys
path, categories, each, body = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
text = "x" * body
with open(path, "w", encoding="utf-8") as f:
    f.write('\ufeff<?xml version="1.0" encoding="utf-8"?><NotesData xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><_Cat>')
    for c in range(categories):
        f.write(f"<Category><menu>0</menu><color>{c % 5}</color><name>Category {c}</name>")
        if each:
            f.write("<_Note>")
            for n in range(each):
                f.write(f"<Notes><menu>0</menu><color>{n % 5}</color><shorttext>Note {n}</shorttext><fulltext>{text}{n}</fulltext></Notes>")
            f.write("</_Note>")
        f.write("</Category>")
    f.write("</_Cat></NotesData>")
PY
peak() {  # data folder, extra options
  local dir=$1
  shift
  VOICENOTES_SPEECH_API_KEY=unused /usr/bin/time -v "$program" --data-dir "$dir" --headless --scene 31-05-18 --script /dev/null "$@" \
    2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
base=$(peak "$work/default")
large=$(peak "$work/large" --pref FIRST_RUN=1)
bytes=$(stat -c %s "$work/large/SaveData.xml")
awk -v b="$bytes" -v base="$base" -v large="$large" 'BEGIN {
  printf "file_bytes %d\nbaseline_peak_kb %d\nlarge_peak_kb %d\nextra_over_file_bytes %.2f\npeak_over_file_bytes %.2f\n",
    b, base, large, (large - base) * 1024 / b, large * 1024 / b }'
