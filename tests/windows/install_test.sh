#!/usr/bin/env bash
# The installer under Wine, silently (/S): Zanfo under Program Files, the
# Start-menu folder, the uninstaller registered (and .xxx with the window,
# when it is in); then the uninstaller, silently, takes everything away.
# Usage: install_test.sh ZANFO-SETUP.EXE
set -euo pipefail
setup=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
win() { "$here/../../scripts/wine-run.sh" "$@"; }
prefix=${ZANFO_WINEPREFIX:-$here/../../build-windows/wine}
folder="$prefix/drive_c/Program Files/Zanfo"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zanfo"
failures=0
expect() {
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
registered() { win reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanfo' /v DisplayName >/dev/null 2>&1; }
not() { ! "$@"; }

win "$setup" /S
expect "zanfo-cli.exe is under Program Files" test -s "$folder/zanfo-cli.exe"
expect "with the uninstaller" test -s "$folder/uninstall.exe"
expect "and a Start-menu folder" test -d "$menu"
expect "the uninstaller is registered" registered
version=$(cd "$folder" && win ./zanfo-cli.exe --version | tr -d '\r')
expect "the installed zanfo-cli runs: $version" test -n "$version"
if [ -e "$folder/zanfo.exe" ]; then
  expect ".xxx opens in the window" win reg query 'HKLM\Software\Classes\Zanfo.ProtectedFile\shell\open\command'
fi

win "C:\\Program Files\\Zanfo\\uninstall.exe" /S
# The uninstaller goes on from a copy of itself: wait for it to finish.
for _ in $(seq 150); do
  [ -e "$folder" ] || break
  sleep 0.2
done
expect "the uninstaller takes the folder away" test ! -e "$folder"
expect "and the Start-menu folder" test ! -e "$menu"
expect "and its registration" not registered
echo "$failures failed"
exit $((failures > 0))
