#!/usr/bin/env bash
# Figures of the offline recognizer as a whole process: start-up time (until it listens, and
# until its decoder has loaded and answered a first request), real-time factor on 30 s of
# flite speech (free dictation, then with phrase hints), and peak memory (/usr/bin/time -v).
#   bench/speechd.sh [build/default/src/app/voicenotes-speechd]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The build puts the recognizer beside the app, where the app looks for it.
program=${1:-$root/build/default/src/app/voicenotes-speechd}
if [[ ! -x $program ]]; then
  echo "bench/speechd.sh: no recognizer at $program (build it, or name it as the argument)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sentences=(
  "please call the dentist on monday morning"
  "buy milk and bread after work"
  "remind me to water the plants in the kitchen"
  "the meeting is moved to thursday afternoon"
  "pick up the children at three"
  "book a table for four people at the italian restaurant"
  "send the report to the whole team before friday"
  "check the tire pressure before the long drive"
)
parts=()
i=0
while :; do
  s=${sentences[$((i % ${#sentences[@]}))]}
  flite -voice rms -t "$s" -o "$work/raw$i.wav"
  sox -R "$work/raw$i.wav" -r 16000 -c 1 -b 16 "$work/s$i.wav"
  parts+=("$work/s$i.wav")
  i=$((i + 1))
  len=$(sox -R "${parts[@]}" -n stat 2>&1 | awk '/Length/ {print $3}')
  awk -v l="$len" 'BEGIN { exit !(l >= 30) }' && break
done
sox -R "${parts[@]}" "$work/speech.wav" trim 0 30
sox -n -R -r 16000 -c 1 -b 16 "$work/tiny.wav" trim 0 0.2

request() {  # WAV file, optional phrases as a JSON array
  printf '{"config":{"encoding":"LINEAR16","sampleRateHertz":16000,"languageCode":"en-US","maxAlternatives":1,"speechContexts":[{"phrases":%s}]},"audio":{"content":"%s"}}' \
    "${2:-[]}" "$(base64 -w0 "$1")"
}
request "$work/tiny.wav" > "$work/tiny.json"
request "$work/speech.wav" > "$work/speech.json"
hints=$(printf '"%s",' "${sentences[@]}")
request "$work/speech.wav" "[${hints%,}]" > "$work/hinted.json"
now() { date +%s.%N; }

start=$(now)
coproc SPEECHD { VOICENOTES_SPEECHD_KEY=bench /usr/bin/time -v -o "$work/time.txt" \
  "$program" --log-level warn --exit-with-stdin; }
pid=$SPEECHD_PID
read -r line <&"${SPEECHD[0]}"
listening=$(now)
base=${line#listening }
post() { curl -sf -H 'Content-Type: application/json' "$base/v1/speech:recognize?key=bench" \
  --data-binary "@$1"; }
post "$work/tiny.json" > /dev/null
ready=$(now)
t0=$(now); post "$work/speech.json" > "$work/speech.out"; t1=$(now)
post "$work/hinted.json" > "$work/hinted.out"; t2=$(now)
exec {SPEECHD[1]}>&-  # the recognizer stops when its standard input closes
wait "$pid" 2>/dev/null || true

awk -v s="$start" -v l="$listening" -v r="$ready" -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {
  printf "start-up: listening after %.3f s, first answer after %.3f s\n", l - s, r - s
  printf "30 s of speech, dictation: %.2f s, real-time factor %.3f\n", b - a, (b - a) / 30
  printf "30 s of speech, with 8 phrase hints: %.2f s, real-time factor %.3f\n", c - b, (c - b) / 30
}'
echo "peak memory: $(awk '/Maximum resident/ {printf "%.0f MB", $6 / 1024}' "$work/time.txt")"
echo "dictation: $(sed 's/.*"transcript":"\([^"]*\)".*/\1/' "$work/speech.out" | cut -c1-160)"
