#!/usr/bin/env bash
# Starts zanfo on a display and an accessibility bus of its own and reads its
# accessibility tree as a screen reader does; then checks the window title as
# the X server holds it (no " — Zanfo" added to it). With a window manager
# named (openbox), the same under it: it, not the test, then decides which
# window is active after a dialog.
# Usage: accessibility_test.sh ZANFO [WINDOW-MANAGER]
set -euo pipefail
zanfo=$1 manager=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ZANFO_IN_SESSION:-}" ]; then
  exec "$(dirname "$0")/on_a_display.sh" 1024x768x24 "$0" "$@"
fi
home=$(mktemp -d)
printf 'x' >"$home/letter.txt.xxx"
export ZANFO_PICK="$home/letter.txt.xxx"
trap 'kill "${pid:-}" $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT
. "$here/waits.sh"
wait_for_display
start_accessibility_bus
if [ -n "$manager" ]; then
  managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  # Started again should it have given up at once (on a loaded machine it
  # sometimes does, before the display has settled); a second one that finds
  # the first in place gives up itself.
  for attempt in 1 2 3; do
    "$manager" >/dev/null 2>&1 &
    limit=20 until_true managed && break
  done
  managed || { echo "$manager did not start"; exit 1; }
  export ZANFO_UNDER_A_WINDOW_MANAGER=1
fi
HOME=$home XDG_CONFIG_HOME=$home/.config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  QT_QPA_PLATFORM=xcb "$zanfo" &
pid=$!
/usr/bin/python3 "$here/accessibility_test.py"
title=$(xwininfo -root -tree | grep -o '"Zanfo[^"]*"' | sort -u)
echo "window titles: $title"
echo "$title" | grep -qx '"Zanfo - tarvi.example"' || { echo "FAIL the title is not 'Zanfo - tarvi.example' alone"; exit 1; }
echo "ok   the title stands as it is"
