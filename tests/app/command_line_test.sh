#!/usr/bin/env bash
# zanfo --help and --version answer without a window and without a display,
# the help in the environment's language; a failed write of the answer is an
# error; after -- a file named --help is a file.
set -euo pipefail
zanfo=$(realpath "$1")
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= LC_ALL=C "$zanfo" --help)
grep -q '^Usage: zanfo' <<<"$out"
for words in "es_ES.UTF-8|Uso: zanfo|muestra esta ayuda y termina" "pt_BR.UTF-8|Uso: zanfo|mostra esta ajuda e termina"; do
  IFS="|" read -r locale first option <<<"$words"
  out=$(env -u DISPLAY LC_ALL= LC_MESSAGES= LANG="$locale" "$zanfo" --help)
  { grep -q "^$first" <<<"$out" && grep -qF -- "$option" <<<"$out"; } || { echo "--help is not in $locale"; exit 1; }
done
env -u DISPLAY QT_QPA_PLATFORM= "$zanfo" --version | grep -qx 'zanfo [0-9.]*'
if env -u DISPLAY QT_QPA_PLATFORM= "$zanfo" --help >/dev/full 2>/dev/null; then
  echo "a failed write of --help went unnoticed"; exit 1
fi
# After --, "--help" is the file to open: the window starts (offscreen), no help.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo x >--help
HOME=$dir XDG_CONFIG_HOME=$dir QT_QPA_PLATFORM=offscreen timeout 3 "$zanfo" -- --help >"$dir/out" 2>&1 && status=0 || status=$?
[ "$status" = 124 ] || { echo "zanfo -- --help did not start the window (status $status)"; cat "$dir/out"; exit 1; }
! grep -q '^Usage' "$dir/out"
echo "command line: ok"
