#!/bin/sh
# Word errors of offline dictation on generated speech: makes the clips (flite voices rms, awb,
# slt and kal, and espeak-ng; cached under the build folder, remade when a sentence changes)
# and runs bench_accuracy on them. Extra arguments go to bench_accuracy, e.g.
#   bench/accuracy/run.sh build/default --parts dev --set -lw=8
# The real-time factor it prints is decoder CPU time; pin to one core for a wall-clock check:
#   taskset -c 3 bench/accuracy/run.sh build/default --threads 1 --voices rms
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [bench_accuracy arguments]}
shift
build=$(cd "$build" && pwd)
clips="$build/accuracy-clips"
jobs=${ACCURACY_JOBS:-4}

# One clip: VOICE PART LINE TEXT. The text goes through a file, so quotes in it are harmless.
make_clip() {
  voice=$1 part=$2 line=$3 text=$4
  out="$clips/$voice/$part-$line.wav"
  stamp="$clips/$voice/$part-$line.txt"
  if [ -f "$out" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$text" ]; then return 0; fi
  tmp=$(mktemp -d)
  printf '%s\n' "$text" > "$tmp/text"
  if [ "$voice" = espeak ]; then
    espeak-ng -v en-us -s 140 -f "$tmp/text" -w "$tmp/raw.wav"
  else
    flite -voice "$voice" -f "$tmp/text" -o "$tmp/raw.wav"
  fi
  # -R: no random dither, so a clip is the same on every run.
  sox -R "$tmp/raw.wav" -r 16000 -c 1 -b 16 "$out"
  printf '%s\n' "$text" > "$stamp"
  rm -rf "$tmp"
}

if [ "${ACCURACY_MAKE_CLIP:-}" = 1 ]; then
  make_clip "$@"
  exit 0
fi

for voice in rms awb slt kal espeak; do mkdir -p "$clips/$voice"; done
for part in dev held-out names; do
  n=0
  while IFS= read -r text; do
    n=$((n + 1))
    for voice in rms awb slt kal espeak; do
      printf '%s\0%s\0%s\0%s\0' "$voice" "$part" "$n" "$text"
    done
  done < "$here/$part.txt"
done | ACCURACY_MAKE_CLIP=1 xargs -0 -n 4 -P "$jobs" "$0" "$build"

exec "$build/bench/accuracy/bench_accuracy" --sentences "$here" --clips "$clips" \
  --threads "$jobs" "$@"
