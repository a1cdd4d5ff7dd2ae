#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and runs the installed program as a user would: from a
# folder outside both trees, on a fresh data folder, through both scenes. The installed files must
# hold no path of the machines' trees and pass the desktop's own validators.
set -euo pipefail
build=$1 source=$2 paths=${3:-check-paths}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

DESTDIR=$stage/root cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/root/usr
bin=$usr/bin/voicenotes
[ -x "$bin" ] || fail "no $bin"
[ -d "$usr/share/voicenotes/scenes" ] || fail "assets not in share/voicenotes"
for size in 16 32 48 128 256 512; do
  [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/io.github.voicenotes.VoiceNotes.png" ] ||
    fail "no ${size}px icon"
done
for page in voicenotes voicenotes-speechd; do
  [ -f "$usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page"
done
[ -x "$usr/bin/voicenotes-speechd" ] || fail "no offline recognizer beside the program"

# The recognizer's system service: well-formed, hardened, and pointing at the installed program.
unit=$usr/lib/systemd/system/voicenotes-speechd.service
[ -f "$unit" ] || fail "no service unit"
grep -q '^ExecStart=/usr/bin/voicenotes-speechd --listen 127.0.0.1:8088 ' "$unit" ||
  fail "the service unit does not start /usr/bin/voicenotes-speechd on 127.0.0.1:8088"
if command -v systemd-analyze >/dev/null; then
  sed "s|/usr/bin/voicenotes-speechd|$usr/bin/voicenotes-speechd|" "$unit" >"$stage/voicenotes-speechd.service"
  systemd-analyze verify --man=no "$stage/voicenotes-speechd.service" || fail "the service unit does not verify"
  exposure=$(systemd-analyze security --offline=true "$stage/voicenotes-speechd.service" |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' ||
    fail "the service unit's exposure is ${exposure:-unknown}, above 2.0"
else
  echo "install: systemd-analyze missing, service unit not verified"
fi

# No path of the source or build tree in any installed program.
if [ "$paths" = check-paths ]; then
  for program in "$usr"/bin/*; do
    for tree in "$source" "$build"; do
      if grep -qaF "$tree" "$program"; then fail "$program holds the path $tree"; fi
    done
  done
fi

# The installed program finds its own assets, run from elsewhere with nothing pointing at a tree.
mkdir -p "$stage/elsewhere" "$stage/data"
cd "$stage/elsewhere"
out=$(env -u VOICENOTES_ASSETS -u LC_ALL -u LC_MESSAGES LANG=en_GB.UTF-8 "$bin" --data-dir "$stage/data" --headless --script - <<'SCRIPT'
# a first launch: take the language offered
tap btnSaveLanguage
frames 10
dump Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt
SCRIPT
) || fail "installed program failed on the start scene"
grep -q '"text":"Categories"' <<<"$out" || fail "notes screen not reached: $out"
env -u VOICENOTES_ASSETS "$bin" --data-dir "$stage/data" --headless --script /dev/null \
  --scene 31-05-18 || fail "installed program failed on the notes scene"
[ -f "$stage/data/SaveData.xml" ] || fail "no notes file written"
"$bin" --version | grep -q '^voicenotes [0-9]' || fail "no version"

# With no key the installed program recognises speech through the installed offline recognizer.
flite -voice rms -t "please call the dentist" -o "$stage/raw.wav"
sox -R "$stage/raw.wav" -r 16000 -c 1 -b 16 "$stage/speech.wav"
heard=$(env -u VOICENOTES_SPEECH_API_KEY XDG_CONFIG_HOME="$stage/config" "$bin" recognize \
  "$stage/speech.wav") || fail "offline recognition failed: $heard"
grep -qi dentist <<<"$heard" || fail "offline recognition heard: $heard"

desktop-file-validate "$usr/share/applications/io.github.voicenotes.VoiceNotes.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/io.github.voicenotes.VoiceNotes.metainfo.xml" \
  >/dev/null || fail "metainfo does not validate"
echo "install: ok"
