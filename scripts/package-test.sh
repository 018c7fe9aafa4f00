#!/usr/bin/env bash
# Builds the Debian package, installs it with its dependencies, uses it, and
# removes it again, checking that nothing is left. Changes the system: run it as
# root on a machine where that is fine (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package test: needs root, skipped"; exit 0; }

rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/package/zanfo_*.deb)
echo "package: $deb"
# Read whole first: grep -q stops reading at its match, and under pipefail the
# writer's broken pipe would fail the test.
info=$(dpkg-deb --info "$deb")
grep -E "Package|Version|Depends" <<<"$info"
grep -q "Depends:.*fonts-liberation2" <<<"$info" || { echo "FAIL: the layout's fonts are not a dependency"; exit 1; }
# lintian: no error (warnings are printed for a look).
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)
[ -z "$report" ] || echo "$report"
! grep -q '^E:' <<<"$report" || { echo "FAIL: lintian reports errors"; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
files=$(dpkg -L zanfo | while read -r f; do [ -f "$f" ] && echo "$f"; done)
help=$(zanfo-cli --help)
head -n 3 <<<"$help"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "package test" >"$work/note.txt"
echo pw | zanfo-cli codify --password-stdin "$work/note.txt"
rm "$work/note.txt"
echo pw | zanfo-cli decodify --password-stdin "$work/note.txt.xxx"
[ "$(cat "$work/note.txt")" = "package test" ] || { echo "FAIL: round trip"; exit 1; }
grep -q 'application/x-zanfo-protected:\*\.xxx' /usr/share/mime/globs2 || { echo "FAIL: MIME type not registered"; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge zanfo >/dev/null
left=""
for f in $files; do [ -e "$f" ] && left="$left $f"; done
[ -z "$left" ] || { echo "FAIL: left after removal:$left"; exit 1; }
! dpkg -s zanfo >/dev/null 2>&1 || { echo "FAIL: still installed"; exit 1; }
grep -q 'x-zanfo-protected' /usr/share/mime/globs2 && { echo "FAIL: MIME type left registered"; exit 1; }
echo "package: installs, runs and removes cleanly"
