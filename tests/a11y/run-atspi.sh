#!/usr/bin/env bash
# The real window under Xvfb on a private session bus with the accessibility registry: a screen
# reader's view of the category list, and a category opened through its button's action.
# Exit 77 (skipped) when a piece is missing.
set -euo pipefail
voicenotes=$1
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
launcher=""
for dir in /usr/libexec /usr/lib/at-spi2-core /usr/lib/x86_64-linux-gnu/at-spi2-core; do
  [ -x "$dir/at-spi-bus-launcher" ] && launcher=$dir/at-spi-bus-launcher && break
done
skip() { echo "a11y: skipped: $*"; exit 77; }
command -v dbus-run-session >/dev/null || skip "no dbus-run-session (dbus)"
command -v Xvfb >/dev/null || skip "no Xvfb (xvfb)"
[ -n "$launcher" ] || skip "no at-spi-bus-launcher (at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "no pyatspi (python3-pyatspi)"

if [ -z "${VN_A11Y_INSIDE:-}" ]; then
  exec env VN_A11Y_INSIDE=1 dbus-run-session -- bash "$0" "$voicenotes"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A runtime folder of its own: the accessibility bus puts its socket there, and runs side by side
# (two build trees, a sanitizer suite) would otherwise take each other's.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
# A free display: Xvfb picks it and writes its number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "a11y: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# Half a second of silence as the microphone, so the screen opens without the no-microphone window.
"$python" - "$work/quiet.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000); w.writeframes(b"\0\0" * 8000)
PY

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$voicenotes" --data-dir "$work/data" --scene 31-05-18 --mic "$work/quiet.wav" \
  >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")

if ! timeout 60 "$python" "$here/read_tree.py" "$voicenotes" "$work/data/SaveData.xml"; then
  echo "--- app log"; cat "$work/app.log"
  exit 1
fi
