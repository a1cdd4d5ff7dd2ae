#!/usr/bin/env bash
# Takes the README's screenshots of the window on a fresh data folder, without a display:
#   docs/screenshots/take.sh [path/to/voicenotes]
# The recording window's shots speak into a recording (espeak-ng, sox) and talk to a stand-in of
# the speech service on this machine (python3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=${1:-"$here/../../build/default/src/app/voicenotes"}
data=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen

espeak-ng -v en-us -s 150 -w "$data/raw.wav" "buy milk and bread after work"
sox -R "$data/raw.wav" -r 16000 -c 1 -b 16 "$data/speech.wav"
# Over a minute of speech, longer than a plain recognition takes.
sox "$data/speech.wav" "$data/long.wav" repeat 30

# A stand-in for the recognition service: "ok" answers with a transcript, "slow" after a minute,
# "fail" with the service's error for a missing key, "silence" with a reply that holds no words,
# "long" a long-running recognition whose operation is done at the first look. Prints its port.
service() {
  python3 - "$1" <<'PY' &
import http.server, json, sys, time
mode = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        status, body = 200, {"results": [{"alternatives": [
            {"transcript": "buy milk and bread after work", "confidence": 0.93},
            {"transcript": "by milk and bread after work"}]}]}
        if mode == "slow": time.sleep(60)
        if mode == "fail":
            status, body = 403, {"error": {"code": 403, "status": "PERMISSION_DENIED",
                                           "message": "The request is missing a valid API key."}}
        if mode == "silence": body = {"requestId": "31", "totalBilledTime": "3s"}
        if mode == "long": body = {"name": "4711"}
        self.answer(status, body)
    def do_GET(self):
        words = " ".join(["buy milk and bread after work"] * 30)
        self.answer(200, {"name": "4711", "done": True, "metadata": {"progressPercent": 100},
                          "response": {"results": [{"alternatives": [{"transcript": words}]}],
                                       "totalBilledTime": "66s"}})
    def answer(self, status, body):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
  pids+=($!)
}

shot() {  # shot NAME SCRIPT [ARGS...]
  local name=$1 script=$2
  shift 2
  rm -rf "$data/notes"
  printf '%s\n' "$script" > "$data/script.txt"
  "$app" --data-dir "$data/notes" --scene 31-05-18 --mic "$data/${mic:-speech.wav}" "$@" \
    --script "$data/script.txt" --screenshot "$here/$name.png"
}

# shot_with MODE NAME SCRIPT: a shot with the app's speech settings pointing at a stand-in.
shot_with() {
  local mode=$1 portfile="$data/port.$1" port=""
  service "$mode" > "$portfile"
  for _ in $(seq 100); do
    port=$(head -n1 "$portfile")
    [ -n "$port" ] && break
    sleep 0.1
  done
  mkdir -p "$data/config/voicenotes"
  # No interstitial over the window once the take is sent.
  printf '[speech]\nbaseUrl = "http://127.0.0.1:%s"\napiKey = "screenshot"\n[ads]\nnetwork = "none"\n' \
    "$port" > "$data/config/voicenotes/voicenotes.toml"
  XDG_CONFIG_HOME="$data/config" shot "$2" "$3"
}

# The first launch's language choice, preselected from the system language.
shot_start() {  # shot_start NAME LOCALE
  rm -rf "$data/notes"
  printf 'frames 2\n' > "$data/script.txt"
  env -u LC_ALL -u LC_MESSAGES LANG="$2" "$app" --data-dir "$data/notes" \
    --script "$data/script.txt" --screenshot "$here/$1.png"
}

shot_start language ja_JP.UTF-8
shot settings "tap btnSettings"
shot exit "key escape"
shot categories "frames 1"
# The focus ring on the second category's rename button, reached from the keyboard.
shot focus-ring "key tab
key tab
key tab
key tab
key tab
key down
key tab"
shot notes "tap 0000Category"
shot note "tap 0000Category
tap 0000Category"
shot edit "tap 0001Edit"
shot undo "tap 0000Category
tap 0001Delete"
# Two hours after two deletes, as the trash window lists them.
shot trash "tap 0001Delete
tap 0000Category
tap 0000Delete
tap btnMain
clock 7300
tap btnSettings
tap btnTrash"
shot search "tap btnSearch
type SearchField \"remember\"
frames 2"
shot search-none "tap btnSearch
type SearchField \"umbrella\"
frames 2"

open="tap 0000Category
tap btnAddNote"
take="$open
tap btn_again
wait 2.2
tap btn_send"
shot record-idle "$open"
shot record-recording "$open
tap btn_again
wait 1"
shot record-handsfree "$open
tap HandsFree
wait 1"
shot_with slow record-waiting "$take"
shot_with ok record-transcript "$take
settle 10"
shot_with fail record-error "$take
settle 10"
shot_with silence record-silence "$take
settle 10"
# A take of over a minute goes as a long-running recognition.
mic=long.wav shot_with long record-long "$open
tap btn_again
wait 66
tap btn_send
settle 20"
