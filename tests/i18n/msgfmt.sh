#!/usr/bin/env bash
# gettext's own compiler accepts every catalogue (syntax, header, line breaks of each pair), so
# the files stay usable with the tools translators work in.
#   msgfmt.sh CATALOGUE_DIR
set -euo pipefail
if ! command -v msgfmt >/dev/null; then
  echo "msgfmt (Debian package gettext) is not installed: skipped"
  exit 77
fi
status=0
for po in "$1"/*.po; do
  msgfmt --check-format --check-domain -o /dev/null "$po" || status=1
done
exit $status
