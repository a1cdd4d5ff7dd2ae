#!/usr/bin/env bash
# Peak memory of `notes import` of a large JSON export into an empty data folder, against the same
# program importing a one-note export in the same run (GNU time's maximum resident set size).
# Prints the export's size, both peaks and the ratios of the extra and the whole peak to its bytes.
#   bench/import_memory.sh PROGRAM [MEGABYTES] [BODY_BYTES]     (default 100 MB of 300-byte notes)
set -euo pipefail
program=$1 megabytes=${2:-100} body=${3:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/large.json" "$((megabytes * 1000000))" "$body" <<'PY'
import json, sys
path, size, body = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = "x" * body
with open(path, "w", encoding="utf-8") as f:
    f.write('{"_Cat": [')
    written, c = 0, 0
    while written < size:
        if c: f.write(", ")
        notes = ", ".join(json.dumps({"menu": 0, "color": n % 5, "shorttext": f"Note {n}",
                                      "fulltext": f"{text}{n} Привет 🙂"}, ensure_ascii=False)
                          for n in range(1000))
        chunk = f'{{"menu": 0, "color": {c % 5}, "name": "Category {c}", "_Note": [{notes}]}}'
        f.write(chunk)
        written += len(chunk.encode())
        c += 1
    f.write("]}\n")
with open(path.replace("large", "small"), "w") as f:
    f.write('{"_Cat": [{"menu": 0, "color": 1, "name": "One", "_Note": [{"menu": 0, "color": 2, "shorttext": "a", "fulltext": "b"}]}]}\n')
PY
peak() {  # export, data folder
  /usr/bin/time -v "$program" --data-dir "$2" notes import "$1" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}'
}
base=$(peak "$work/small.json" "$work/small")
large=$(peak "$work/large.json" "$work/large")
bytes=$(stat -c %s "$work/large.json")
test -s "$work/large/SaveData.xml"
awk -v b="$bytes" -v base="$base" -v large="$large" 'BEGIN {
  printf "file_bytes %d\nbaseline_peak_kb %d\nlarge_peak_kb %d\nextra_over_file_bytes %.2f\npeak_over_file_bytes %.2f\n",
    b, base, large, (large - base) * 1024 / b, large * 1024 / b }'
