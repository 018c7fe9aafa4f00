#!/usr/bin/env bash
# Takes pictures of zanfo.exe under Wine, as a user sees it: the three tabs and
# Codify's password box and its people box, in English, Spanish and Portuguese, each in a Wine
# desktop of its own on a virtual display. Run scripts/windows.sh first.
# Usage: scripts/windows-screenshots.sh [folder]   (default docs/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/windows}")
exe="$PWD/build-windows/winapp/zanfo.exe"
mkdir -p "$out"
if [ -z "${ZANFO_ON_XVFB:-}" ]; then
  ZANFO_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$0" "$out"
fi
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
# A file Codify can take, where a user keeps documents.
dir="$WINEPREFIX/drive_c/users/Public/Documents"
mkdir -p "$dir"
printf 'A letter to keep.\n' >"$dir/letter.txt.xxx"
trap 'rm -f "$dir/letter.txt.xxx"' EXIT

find_window() {
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
shot() {  # shot NAME: the Wine desktop, as it stands
  sleep 0.8
  xwd -silent -id "$desktop" | xwdtopnm 2>/dev/null | pnmtopng >"$out/$1.png"
}

for code in 1 2 3; do
  name=$(printf 'english\nspanish\nportuguese' | sed -n "${code}p")
  wine reg add 'HKCU\Tarvi\Zanfo\Languages' /v Languages /t REG_SZ /d "$code" /f >/dev/null 2>&1
  wine reg delete 'HKCU\Tarvi\Zanfo\Languages' /v People /f >/dev/null 2>&1 || true
  wine explorer /desktop="zanfo$code,760x440" "$exe" 'C:\users\Public\Documents\letter.txt.xxx' &
  desktop=$(find_window "zanfo$code - Wine desktop")
  main=$(find_window "Zanfo - tarvi.example")
  xdotool windowfocus --sync "$main"
  shot "$name-file"
  xdotool key ctrl+Tab
  shot "$name-languages"
  xdotool key ctrl+Tab
  shot "$name-about"
  xdotool key ctrl+Tab ctrl+e
  box=$(find_window Zanfo)
  xdotool windowfocus --sync "$box" type --delay 30 'correct horse 7'
  shot "$name-password"
  # For people's keys: the people box over it, a colleague's line typed.
  xdotool key "alt+$(printf 'k\nc\nc' | sed -n "${code}p")"  # its underlined letter in each language
  sleep 1
  people=$(find_window Zanfo)
  xdotool windowfocus --sync "$people" type --delay 30 'Ana age1zvkyg2lqzraa2lnjvqej32nkuu0ues2s82hzrye869xeexvn73equnujwj'
  shot "$name-people"
  xdotool key Escape  # back to the password box
  sleep 0.5
  xdotool key Escape
  sleep 0.5
  xdotool windowfocus --sync "$main" key alt+F4
  wait
done
wine reg add 'HKCU\Tarvi\Zanfo\Languages' /v Languages /t REG_SZ /d 1 /f >/dev/null 2>&1
ls "$out"
