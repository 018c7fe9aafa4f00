#!/usr/bin/env bash
# The installer under Wine, silently (/S): Zanfo under Program Files, the
# Start-menu folder, the uninstaller registered (and .xxx with the window,
# when it is in); then the uninstaller, silently, takes everything away.
# A protected file opened through the association lands in the installed
# window, ready for Decodify File.
# Usage: install_test.sh ZANFO-SETUP.EXE
set -euo pipefail
if [ -z "${ZANFO_ON_XVFB:-}" ]; then
  ZANFO_ON_XVFB=1 exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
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
expect "zanfo.exe is under Program Files" test -s "$folder/zanfo.exe"
verb() { win reg query "HKLM\\Software\\Classes\\$1\\command" /ve 2>/dev/null | tr -d '\r' | grep -qF -- "$2"; }
expect "Protect with Zanfo on every file" verb '*\shell\ZanfoProtect' 'zanfo.exe" --protect -- "%1"'
expect "and on folders" verb 'Directory\shell\ZanfoProtect' 'zanfo.exe" --protect -- "%1"'
expect "Open with Zanfo on .xxx and .age" verb 'SystemFileAssociations\.age\shell\ZanfoOpen' 'zanfo.exe" --unprotect -- "%1"'
named() { win reg query "HKLM\\Software\\Classes\\$1" /v MUIVerb 2>/dev/null | tr -d '\r' | grep -qF -- "$2"; }
expect "named from zanfo.exe's string table, in the user's language" named '*\shell\ZanfoProtect' 'zanfo.exe,-201'
expect "Open's name likewise" named 'SystemFileAssociations\.xxx\shell\ZanfoOpen' 'zanfo.exe,-202'


# Opened as Explorer opens it: the association starts the window with the
# file, and Ctrl+D with its password restores it.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' \
  1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c02cf1c6b986e4ae11 >"$dir/example.xxx"
win start /unix "$dir/example.xxx" >/dev/null 2>&1 &
window=""
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --name '^Zanfo - tarvi.example$' 2>/dev/null | tail -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
expect "a .xxx file opens in the installed window" test -n "$window"
if [ -n "$window" ]; then
  focus() {  # gives window $1 the keyboard, and waits until it has it
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    for _ in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && break; sleep 0.1; done
  }
  focus "$window"
  xdotool key ctrl+d
  for _ in $(seq 150); do
    box=$(xdotool search --onlyvisible --name '^Zanfo$' 2>/dev/null | tail -1 || true)
    [ -n "$box" ] && break
    sleep 0.2
  done
  focus "$box"
  xdotool type --delay 40 abc
  xdotool key Return
  for _ in $(seq 150); do [ -e "$dir/example" ] && break; sleep 0.2; done
  expect "ready for Decodify File: the plain file comes back" test "$(cat "$dir/example" 2>/dev/null)" = Blowfish
  win taskkill /f /im zanfo.exe >/dev/null 2>&1 || true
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
expect "and the association" not win reg query 'HKLM\Software\Classes\Zanfo.ProtectedFile'
expect "and the right-click verbs" not win reg query 'HKLM\Software\Classes\*\shell\ZanfoProtect'
echo "$failures failed"
exit $((failures > 0))
