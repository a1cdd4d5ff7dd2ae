#!/usr/bin/env bash
# Peak memory of the real program dictating a long take from a file-fed microphone, against the
# same program making a one-second take in the same run (GNU time's maximum resident set size).
# The take's request goes to a loopback port nobody listens on, so it is built in full and then
# fails at once. Prints the request body's size (a WAV image of the take as Base64 in JSON),
# both peaks and the ratio of the extra memory to the body; then, for a microphone file at
# 48 kHz stereo, the peak of holding it (a one-second take) over the file's bytes.
#   bench/record_memory.sh PROGRAM [SECONDS]    (default 600: a 10-minute take at 16 kHz)
set -euo pipefail
program=$1 seconds=${2:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/voicenotes"
cat >"$work/config/voicenotes/voicenotes.toml" <<'TOML'
[speech]
baseUrl = "http://127.0.0.1:9"
TOML
sox -R -n -r 16000 -c 1 -b 16 "$work/mono16k.wav" synth "$((seconds + 5))" sine 440 vol 0.3
sox -R -n -r 48000 -c 2 -b 16 "$work/stereo48k.wav" synth "$((seconds + 5))" sine 440 vol 0.3
peak() {  # microphone file, seconds of the take
  local dir
  dir=$(mktemp -d "$work/data.XXXXXX")
  printf 'tap 0000Category\ntap btnAddNote\ntap btn_again\nwait %s\ntap btn_send\nsettle 10\n' "$2" \
    >"$dir/script"
  XDG_CONFIG_HOME="$work/config" VOICENOTES_SPEECH_API_KEY=unused /usr/bin/time -v \
    "$program" --data-dir "$dir" --headless --scene 31-05-18 --mic "$1" --script "$dir/script" \
    2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
base=$(peak "$work/mono16k.wav" 1)
long=$(peak "$work/mono16k.wav" "$seconds")
stereo=$(peak "$work/stereo48k.wav" 1)
# The body: {"config":{…},"audio":{"content":"<Base64 of 44 + 2 bytes per sample>"}}, the
# config part measured as a few hundred bytes; the Base64 dominates.
samples=$((seconds * 16000))
body=$((4 * ((44 + 2 * samples + 2) / 3)))
wav_bytes=$(stat -c %s "$work/stereo48k.wav")
awk -v body="$body" -v base="$base" -v long="$long" -v stereo="$stereo" -v wav="$wav_bytes" \
  -v mono="$base" 'BEGIN {
  printf "body_bytes %d\nbaseline_peak_kb %d\nlong_take_peak_kb %d\nextra_over_body_bytes %.2f\n",
    body, base, long, (long - base) * 1024 / body
  printf "stereo48k_file_bytes %d\nstereo48k_mic_peak_kb %d\nstereo48k_extra_over_file_bytes %.2f\n",
    wav, stereo, (stereo - mono) * 1024 / wav
}'
