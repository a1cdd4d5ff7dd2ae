#!/usr/bin/env bash
# The real program's exit codes and messages for bad command lines and scripts: every usage
# error exits 2, a failure of the work at run time (output that cannot be written, a data folder
# that cannot be made) exits 1.
set -uo pipefail
voicenotes=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'frames 1\nfly away\n' >"$work/bad.txt"
printf 'prefs\n' >"$work/prefs.txt"
data=$work/data
failed=0

# expected code | stdout goes to | stderr must contain | arguments...
check() {
  local code=$1 out=$2 message=$3
  shift 3
  local got
  "$voicenotes" "$@" </dev/null >"$out" 2>"$work/err"
  got=$?
  if [ "$got" -ne "$code" ] || { [ -n "$message" ] && ! grep -qF -- "$message" "$work/err"; }; then
    echo "FAIL: voicenotes $* exited $got (want $code), stderr: $(head -c 300 "$work/err")" >&2
    failed=1
  fi
}

check 2 /dev/null "not expected" --bogus
check 2 /dev/null "--data-dir: needs a folder" --data-dir "" --headless --script "$work/prefs.txt"
check 2 /dev/null "is a folder" --data-dir "$data" --headless --script "$work"
check 2 /dev/null "needs --script" --data-dir "$data" --headless
check 2 /dev/null "$work/bad.txt: script line 2: unknown command \"fly\"" \
  --data-dir "$data" --headless --script "$work/bad.txt"
check 2 /dev/null "cannot open scene file" --data-dir "$data" --scene nosuch --headless --script -
check 2 /dev/null "preference LANGUAGE needs a language number from 0 to 43, got \"99\"" \
  --data-dir "$data" --pref LANGUAGE=99 --headless --script "$work/prefs.txt"
check 2 /dev/null "preference LANGUAGE_TRUE needs a language number from 0 to 43, got \"-5\"" \
  --data-dir "$data" --pref LANGUAGE_TRUE=-5 --headless --script "$work/prefs.txt"
check 2 /dev/null "" notes
check 2 /dev/null "FILE.wav is required" recognize
# A failure of the work at run time is no usage error.
check 1 /dev/null "voicenotes: " --data-dir /proc/nope --headless --script "$work/prefs.txt"
check 1 /dev/full "script line 1: cannot write the output" \
  --data-dir "$data" --headless --script "$work/prefs.txt"
check 0 /dev/null "" --version
check 0 /dev/null "" --data-dir "$data" --headless --script "$work/prefs.txt"
# The longest run a script may ask for at once is no usage error (one more frame is).
printf 'frames 216000\n' >"$work/longest.txt"
check 0 /dev/null "" --data-dir "$data" --headless --script "$work/longest.txt"

[ "$failed" -eq 0 ] && echo "exit codes: all as expected"
exit "$failed"
