#!/usr/bin/env bash
# The CPU an idle window takes: the real program on the notes screen (the default notes), left
# alone; after a settling pause, the process's CPU time (/proc/PID/stat, utime + stime) and its
# wake-ups (voluntary context switches, /proc/PID/status) over SECONDS of real time.
#   bench/idle_cpu.sh PROGRAM [SECONDS]           # offscreen platform
#   xvfb-run -s '-screen 0 1080x1920x24' bench/idle_cpu.sh PROGRAM [SECONDS]   # an X server
# A service key is set so that no offline recognizer child runs beside it.
set -euo pipefail
program=$1 seconds=${2:-30}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
[[ -n ${DISPLAY:-} ]] || export QT_QPA_PLATFORM=offscreen
VOICENOTES_SPEECH_API_KEY=unused "$program" --data-dir "$work" --scene 31-05-18 \
  --pref LANGUAGE=2 --pref snd=1 >/dev/null 2>&1 &
pid=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
t0=$(ticks) w0=$(wakes) s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks) w1=$(wakes) s1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v w="$((w1 - w0))" -v s0="$s0" -v s1="$s1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
  real = s1 - s0
  printf "platform %s\nseconds %.1f\ncore_percent %.3f\nwakeups_per_second %.2f\n",
    (ENVIRON["DISPLAY"] != "" ? "xcb" : "offscreen"), real, t / hz / real * 100, w / real }'
