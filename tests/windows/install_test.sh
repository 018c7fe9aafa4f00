#!/usr/bin/env bash
# The installer under Wine, silently (/S): Zanfo under Program Files, the
# Start-menu folder in the display language, the uninstaller registered with
# its icon and size, both programs with their version record, zanfo-cli on
# the PATH (a PATH too long to rewrite safely left as it was), and .xxx with
# the window; then the uninstaller, silently, takes everything away, closing
# an open window first, and never while the window has a box of its own open.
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
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanfo'
registered() { win reg query "$entry" /v DisplayName >/dev/null 2>&1; }
not() { ! "$@"; }
# A registry value's data, as reg query prints it.
value() {
  if [ "$2" = "(Default)" ]; then set -- "$1" "$2" /ve; else set -- "$1" "$2" /v "$2"; fi
  win reg query "$1" "${@:3}" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
path() { value "$environment" Path; }
set_path() { win reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1; }
# The strings a shortcut holds (its target's arguments among them).
shortcut() { /usr/bin/python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read()
for run in re.findall(rb"(?:[\x20-\x7e]\x00){4,}", data): print(run.decode("utf-16-le"))' "$1"; }
# A program's version record: "description version".
record() { /usr/bin/python3 -c '
import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
strings = {k.decode(): v.decode() for info in getattr(pe, "FileInfo", []) for entry in info
           for table in getattr(entry, "StringTable", []) for k, v in table.entries.items()}
print(strings.get("FileDescription", "none"), strings.get("FileVersion", "none"))' "$1"; }
uninstall() {
  win "C:\\Program Files\\Zanfo\\uninstall.exe" /S
  # The uninstaller goes on from a copy of itself: wait for it to finish,
  # which is when its last step, the registration's removal, is done.
  for _ in $(seq 150); do
    [ -e "$folder" ] || registered || break
    sleep 0.2
  done
}
earlier_path=$(path)

win "$setup" /S
expect "zanfo-cli.exe is under Program Files" test -s "$folder/zanfo-cli.exe"
expect "with the uninstaller" test -s "$folder/uninstall.exe"
expect "and a Start-menu folder" test -d "$menu"
expect "the uninstaller is registered" registered
version=$(cd "$folder" && win ./zanfo-cli.exe --version | tr -d '\r')
expect "the installed zanfo-cli runs: $version" test -n "$version"
expect "zanfo.exe is under Program Files" test -s "$folder/zanfo.exe"
number=${version##* }
expect "zanfo.exe has its version record" test "$(record "$folder/zanfo.exe")" = "Zanfo $number"
expect "and so has zanfo-cli.exe" test "$(record "$folder/zanfo-cli.exe")" = "Zanfo command line $number"
expect "the uninstall entry shows Zanfo's icon" test "$(value "$entry" DisplayIcon)" = 'C:\Program Files\Zanfo\zanfo.exe,0'
size=$(( $(value "$entry" EstimatedSize) ))
files=$(( ($(cat "$folder"/* | wc -c) + 1023) / 1024 ))
expect "and its size, $size KiB" test "$size" -ge $((files - 8)) -a "$size" -le $((files + 64))
expect "zanfo-cli is on the PATH, once" test "$(path)" = "$earlier_path;C:\Program Files\Zanfo"
win "$setup" /S /NOPATH
expect "a reinstall with the PATH choice unchecked takes its entry away" test "$(path)" = "$earlier_path"
win "$setup" /S
expect "and one with it checked puts it back, once" test "$(path)" = "$earlier_path;C:\Program Files\Zanfo"
expect "the Start menu in English" test -e "$menu/Zanfo (command line).lnk" -a -e "$menu/Uninstall Zanfo.lnk"
expect ".age files open in the window, as .xxx do" \
  test "$(value 'HKLM\Software\Classes\.age' '(Default)')" = Zanfo.ProtectedFile -a \
  "$(value 'HKLM\Software\Classes\.xxx' '(Default)')" = Zanfo.ProtectedFile
# The command-line shortcut as cmd runs it, with /c for /k and the folder it
# ends in said.
command=$(shortcut "$menu/Zanfo (command line).lnk" | sed -n 's|^.*/k "\(.*\)"$|\1|p')
expect "the command line starts zanfo-cli --help" grep -q 'zanfo-cli --help$' <<<"$command"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '@%s & cd\r\n' "$command" >"$scratch/shortcut.bat"
started=$(cd / && win cmd /c "$(WINEPREFIX=$prefix winepath -w "$scratch/shortcut.bat")" 2>/dev/null | tr -d '\r')
expect "which runs, from any folder" grep -q '^Usage' <<<"$started"
expect "in the user's Documents" test "$(tail -1 <<<"$started")" = 'C:\users\'"$(id -un)"'\Documents'

# zanfo-cli still running (its input a FIFO whose writer has opened it and
# written nothing yet): the uninstaller stops before it removes anything.
# (_?= keeps the uninstaller from going on as a copy, so that its status is
# its own.)
uninstall_here() {
  printf '@"C:\\Program Files\\Zanfo\\uninstall.exe" /S _?=C:\\Program Files\\Zanfo\r\n@exit /b %%errorlevel%%\r\n' \
    >"$scratch/uninstall.bat"
  set +e
  win cmd /c "$(WINEPREFIX=$prefix winepath -w "$scratch/uninstall.bat")"
  status=$?
  set -e
}
mkfifo "$scratch/input"
printf 'pw\n' >"$scratch/pw"
w() { WINEPREFIX=$prefix winepath -w "$1"; }
win "C:\\Program Files\\Zanfo\\zanfo-cli.exe" codify "$(w "$scratch/input")" -o "$(w "$scratch/input.xxx")" \
  --password-file "$(w "$scratch/pw")" &
running=$!
exec 3>"$scratch/input"  # returns once zanfo-cli has opened it
uninstall_here
expect "an uninstall while zanfo-cli runs stops (status $status)" test "$status" = 2
expect "with nothing removed" test -s "$folder/zanfo.exe" -a -s "$folder/zanfo-cli.exe" -a -s "$folder/uninstall.exe"
printf 'late' >&3
exec 3>&-
wait "$running"
expect "and zanfo-cli finishes its run" test "$(wc -c <"$scratch/input.xxx")" = 36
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
trap 'rm -rf "$dir" "$scratch"' EXIT
python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' \
  1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c02cf1c6b986e4ae11 >"$dir/example.xxx"
# The id of the last window titled exactly $1, once one shows (30 s at most).
shown() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
}
win start /unix "$dir/example.xxx" >/dev/null 2>&1 &
window=$(shown 'Zanfo - tarvi.example')
expect "a .xxx file opens in the installed window" test -n "$window"
if [ -n "$window" ]; then
  focus() {  # gives window $1 the keyboard, and waits until it has it
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    for _ in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && break; sleep 0.1; done
  }
  focus "$window"
  xdotool key ctrl+d
  focus "$(shown Zanfo)"
  xdotool type --delay 40 abc
  xdotool key Return
  for _ in $(seq 150); do [ -e "$dir/example" ] && break; sleep 0.2; done
  expect "ready for Decodify File: the plain file comes back" test "$(cat "$dir/example" 2>/dev/null)" = Blowfish
  focus "$(shown Zanfo)"  # the box that says so
  xdotool key Return
  # With a box of its own open (New File's), the window is not closed under it.
  focus "$window"
  xdotool key ctrl+n
  pick=$(shown 'Select File')
  uninstall_here
  expect "an uninstall while the window has a box open stops (status $status)" test "$status" = 2
  expect "with nothing removed" test -s "$folder/zanfo.exe" -a -s "$folder/zanfo-cli.exe"
  expect "and the window still open" xdotool getwindowname "$window" >/dev/null
  focus "$pick"
  xdotool key Escape
fi
# The window is open, at rest: the uninstaller closes it first.
uninstall
expect "an open window is closed" not xdotool search --onlyvisible --name '^Zanfo - tarvi.example$'
expect "the uninstaller takes the folder away" test ! -e "$folder"
expect "and the Start-menu folder" test ! -e "$menu"
expect "and its registration" not registered
expect "and the association" not win reg query 'HKLM\Software\Classes\Zanfo.ProtectedFile'
expect "and .age's, which it made" not win reg query 'HKLM\Software\Classes\.age'
expect "and the right-click verbs" not win reg query 'HKLM\Software\Classes\*\shell\ZanfoProtect'
expect "and the PATH is as it was" test "$(path)" = "$earlier_path"

# In Spanish and Portuguese, over a PATH with no room for the folder: one
# that NSIS reads whole but could not write back whole (1,010 characters), one
# it cannot read whole. The Start menu in the language, the PATH left as it was.
while IFS='|' read -r locale long_by cli_name uninstall_name type; do
  long="$earlier_path;C:\\$(head -c $((long_by - ${#earlier_path} - 4)) /dev/zero | tr '\0' x)"
  set_path "$long"
  LC_ALL=$locale win "$setup" /S
  expect "$locale: the Start menu in the language" test -e "$menu/$cli_name.lnk" -a -e "$menu/$uninstall_name.lnk"
  # Again in English over it: the shortcuts of one language only.
  win "$setup" /S
  expect "$locale: a reinstall in English leaves three shortcuts, none in $locale" \
    test "$(ls "$menu" | wc -l)" -eq 3 -a ! -e "$menu/$cli_name.lnk"
  LC_ALL=$locale win "$setup" /S
  expect "$locale: the file type named in the language" \
    test "$(value 'HKLM\Software\Classes\Zanfo.ProtectedFile' '(Default)')" = "$type"
  expect "$locale: a PATH of $long_by characters is left as it was" test "$(path)" = "$long"
  expect "$locale: and the rest installed" test -s "$folder/zanfo-cli.exe"
  LC_ALL=$locale uninstall
  expect "$locale: its Start menu goes too" test ! -e "$menu"
  expect "$locale: the long PATH still as it was" test "$(path)" = "$long"
done <<'LANGUAGES'
es_ES.UTF-8|1010|Zanfo (línea de comandos)|Desinstalar Zanfo|Archivo protegido por Zanfo
pt_BR.UTF-8|1400|Zanfo (linha de comando)|Desinstalar o Zanfo|Arquivo protegido pelo Zanfo
LANGUAGES
set_path "$earlier_path"
echo "$failures failed"
exit $((failures > 0))
