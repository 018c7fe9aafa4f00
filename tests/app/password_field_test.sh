#!/usr/bin/env bash
# The password box as a screen reader meets it: the line is a password field,
# no character typed into it leaves the process through the accessibility bus
# (events and text alike), the verdict is told as it changes, and a character
# the password cannot hold is refused with a word. Keys are typed into the
# real window on a display and a bus of its own.
# Usage: password_field_test.sh ZANFO
set -euo pipefail
zanfo=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ZANFO_IN_SESSION:-}" ]; then
  exec "$(dirname "$0")/on_a_display.sh" 1024x768x24 "$0" "$@"
fi
dir=$(mktemp -d)
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
. "$here/waits.sh"
wait_for_display
start_accessibility_bus
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
# A format chosen at an earlier Protect: the first one's question is
# batch_test.sh's.
mkdir -p "$XDG_CONFIG_HOME/Tarvi"
printf '[Languages]\nFormat=classic\n' >"$XDG_CONFIG_HOME/Tarvi/Zanfo.ini"
mkdir -p "$HOME"
head -c 100 /dev/urandom >"$dir/data.bin"
# Started with a file: Codify File takes it into data.bin's name less its end.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb "$zanfo" "$dir/data.bin" &
pid=$!
main=$(window "Zanfo - tarvi.example")
xdotool windowfocus --sync "$main"
# The listener starts first; it types through xdotool once it listens.
/usr/bin/python3 "$here/password_field_test.py" "$main"
