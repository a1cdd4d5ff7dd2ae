#!/usr/bin/env bash
# Word errors and punctuation of offline dictation, with and without the punctuation rules, on
# sentences that no test uses. Each sentence is spoken by flite (voice rms) as a person would
# dictate it, marks said aloud, and compared with the text a writer would make of it.
#   bench/punctuation.sh [path/to/voicenotes-speechd]
set -euo pipefail
speechd=${1:-build/default/src/app/voicenotes-speechd}
[ -x "$speechd" ] || { echo "no recognizer at $speechd (give its path)" >&2; exit 2; }
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

export VOICENOTES_SPEECHD_KEY=bench
"$speechd" --listen 127.0.0.1:0 > "$work/out" 2>/dev/null &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/out" && break; sleep 0.1; done
base=$(sed -n 's/^listening //p' "$work/out")

python3 - "$base" "$work" <<'PY'
import base64, json, re, subprocess, sys, urllib.request

base, work = sys.argv[1], sys.argv[2]
# (what is said, what a writer would write)
cases = [
    ("remember to water the garden period new paragraph the tomatoes need stakes",
     "Remember to water the garden.\n\nThe tomatoes need stakes."),
    ("can you pick up the car after lunch question mark", "Can you pick up the car after lunch?"),
    ("i think i'll take the train tomorrow", "I think I'll take the train tomorrow."),
    ("send the invoice to the accountant on friday", "Send the invoice to the accountant on Friday."),
    ("what time does the library close", "What time does the library close?"),
    ("the shop opens at nine colon bring the receipt",
     "The shop opens at nine: bring the receipt."),
    ("call the plumber exclamation mark the kitchen sink is leaking",
     "Call the plumber! The kitchen sink is leaking."),
    ("book a table for four people new line order flowers",
     "Book a table for four people\nOrder flowers."),
    ("did you feed the cat this morning", "Did you feed the cat this morning?"),
    ("i'm going to the gym after work full stop back by seven",
     "I'm going to the gym after work. Back by seven."),
    ("where did i leave my umbrella", "Where did I leave my umbrella?"),
    ("pay the electricity bill before the end of the month",
     "Pay the electricity bill before the end of the month."),
]

def words(text):
    return re.findall(r"[a-z']+", text.lower())

def marks(text):
    # (number of words before the mark, the mark) for every mark and line break
    out, n = [], 0
    for token in re.findall(r"[A-Za-z']+|\n\n|\n|[.,?!:;\"()-]", text):
        if re.match(r"[A-Za-z']", token):
            n += 1
        else:
            out.append((n, token))
    return out

def edits(a, b):
    d = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        prev, d[0] = d[0], i
        for j in range(1, len(b) + 1):
            prev, d[j] = d[j], min(d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] != b[j - 1]))
    return d[len(b)]

def recognize(wav, rules):
    config = {"languageCode": "en-US"}
    if rules:
        config.update(enableAutomaticPunctuation=True, enableSpokenPunctuation=True)
    body = json.dumps({"config": config,
                       "audio": {"content": base64.b64encode(open(wav, "rb").read()).decode()}})
    request = urllib.request.Request(base + "/v1/speech:recognize?key=bench", body.encode(),
                                     {"Content-Type": "application/json"})
    reply = json.load(urllib.request.urlopen(request))
    results = reply.get("results") or [{"alternatives": [{"transcript": ""}]}]
    return results[0]["alternatives"][0]["transcript"]

totals = {False: [0, 0, 0, 0], True: [0, 0, 0, 0]}  # word errors, right, wrong, missed marks
reference_words = 0
for k, (said, written) in enumerate(cases):
    raw, wav = f"{work}/{k}.raw.wav", f"{work}/{k}.wav"
    subprocess.run(["flite", "-voice", "rms", "-t", said, "-o", raw], check=True)
    subprocess.run(["sox", "-R", raw, "-r", "16000", "-c", "1", "-b", "16", wav], check=True)
    reference_words += len(words(written))
    for rules in (False, True):
        text = recognize(wav, rules)
        t = totals[rules]
        t[0] += edits(words(text), words(written))
        got, want = set(marks(text)), set(marks(written))
        t[1] += len(got & want)
        t[2] += len(got - want)
        t[3] += len(want - got)
        if rules:
            print(f"{said!r}\n  -> {text!r}")
for rules in (False, True):
    e, right, wrong, missed = totals[rules]
    print(f"rules {'on ' if rules else 'off'}: word errors {e}/{reference_words} "
          f"({100.0 * e / reference_words:.1f}%), marks right {right}, wrong {wrong}, missed {missed}")
PY
