#!/usr/bin/env bash
# zanfo --protect driven by keys on a display and a bus of its own, as a user
# at the keyboard drives it after a right click: the question about outputs
# that stand there answered with Replace and with Skip, the password typed
# twice, the summary read as a screen reader reads it; a file that cannot be
# read (one the user may not read, or, for root, a link whose file is gone)
# named there; files named as the toolkit's options; Cancel in the middle of
# a long file. The first run picks the format, which none is yet.
# Usage: batch_test.sh ZANFO ZANFO-CLI
set -euo pipefail
zanfo=$1 cli=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ZANFO_IN_SESSION:-}" ]; then
  exec "$(dirname "$0")/on_a_display.sh" 1024x768x24 "$0" "$@"
fi
. "$here/waits.sh"
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
wait_for_display
start_accessibility_bus
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_DATA_HOME" "$dir/f"
password='Lluvia-de-Marzo-47'
wait_for() { /usr/bin/python3 "$here/atspi_wait.py" "$@"; }
# The keys go to Zanfo's window that shows (with no window manager, nothing
# else gives it the focus); $1: the one before, gone or going.
focus_next() {
  local id
  id=$(window Zanfo "${1:-}")
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  echo "$id"
}

# Tab until the button named $1 has the focus, then Space: the question's
# buttons by keys alone.
press_button() {
  local tries
  for tries in 1 2 3 4 5 6; do
    wait_for button "$1" 2 && { xdotool key space; return 0; }
    xdotool key Tab
  done
  echo "no button '$1' took the focus"; exit 1
}
# $2 "choose": the first Protect, no format chosen yet: Tab to the choice,
# Down to the classic format, Space picks it (OK waits until one is picked).
password_twice() {
  box=$(focus_next "${1:-}")
  wait_for focus || { echo "the password line never had the focus"; exit 1; }
  xdotool type --delay 20 "$password"
  wait_for holds "${#password}" 20 || { echo "the password line missed keys"; exit 1; }
  xdotool key Tab
  xdotool type --delay 20 "$password"
  if [ "${2:-}" = choose ]; then
    xdotool key Return  # no format yet: OK takes nothing
    xdotool key Tab Down space
  fi
  if [ "${2:-}" = trash ]; then  # the originals to the Trash, by its key
    xdotool key alt+m
    wait_for ticked "Move the originals to the Trash" || { echo "Alt+M did not tick the offer"; exit 1; }
  fi
  xdotool key Return
}
summary_says() {
  focus_next "$box" >/dev/null
  wait_for says "$1" || { echo "the summary did not say: $1"; exit 1; }
}
# The run's exit status: 0 when every file was done or skipped, 1 otherwise.
ended_with() {
  local status=0
  wait "$run" || status=$?
  [ "$status" -eq "$1" ] || { echo "zanfo --protect ended with $status, not $1"; exit 1; }
}
same_as_cli() {
  printf '%s\n' "$password" | "$cli" codify --force --password-file /dev/stdin "$1" -o "$dir/reference" >/dev/null
  cmp "$1.xxx" "$dir/reference" || { echo "$1.xxx is not what zanfo-cli writes"; exit 1; }
}

# Replace: the earlier b.txt.xxx goes to the Trash; the unreadable file is named.
printf 'alpha\n' >"$dir/f/a.txt"
printf 'beta\n' >"$dir/f/b.txt"
printf 'the earlier file\n' >"$dir/f/b.txt.xxx"
if [ "$(id -u)" -eq 0 ]; then
  ln -s "$dir/gone.txt" "$dir/f/locked.txt"  # root reads every file: this one is gone
  unreadable="locked.txt: not a file"
else
  printf 'locked\n' >"$dir/f/locked.txt"
  chmod 000 "$dir/f/locked.txt"
  unreadable="locked.txt: cannot be read"
fi
"$zanfo" --protect "$dir/f/a.txt" "$dir/f/b.txt" "$dir/f/locked.txt" &
run=$!
question=$(focus_next)
wait_for button "Skip them" || { echo "no question about b.txt.xxx"; exit 1; }
press_button Replace
password_twice "$question" choose
summary_says "Files protected: 2 of 2."
summary_says "$unreadable"
xdotool key Return
ended_with 1
same_as_cli "$dir/f/a.txt"
same_as_cli "$dir/f/b.txt"
cmp "$XDG_DATA_HOME/Trash/files/b.txt.xxx" <(printf 'the earlier file\n')
[ ! -e "$dir/f/locked.txt.xxx" ] || { echo "locked.txt.xxx was written"; exit 1; }

# Skip, the default: the earlier file stays as it was.
printf 'gamma\n' >"$dir/f/c.txt"
printf 'delta\n' >"$dir/f/d.txt"
printf 'kept\n' >"$dir/f/c.txt.xxx"
"$zanfo" --protect "$dir/f/c.txt" "$dir/f/d.txt" &
run=$!
question=$(focus_next)
wait_for button "Skip them" || { echo "no question about c.txt.xxx"; exit 1; }
xdotool key Return
password_twice "$question"
summary_says "Skipped (kept as they were): 1."
xdotool key Return
ended_with 0
cmp "$dir/f/c.txt.xxx" <(printf 'kept\n')
same_as_cli "$dir/f/d.txt"

# The originals to the Trash, ticked by its key: each goes once its protected
# copy gives it back, and the summary says so.
printf 'epsilon\n' >"$dir/f/e.txt"
"$zanfo" --protect "$dir/f/e.txt" &
run=$!
password_twice "" trash
summary_says "Originals moved to the Trash, each once its protected copy was checked: 1."
xdotool key Return
ended_with 0
printf '%s\n' "$password" | "$cli" decodify --password-file /dev/stdin "$dir/f/e.txt.xxx" -o - | cmp - <(printf 'epsilon\n')
cmp "$XDG_DATA_HOME/Trash/files/e.txt" <(printf 'epsilon\n')
[ ! -e "$dir/f/e.txt" ] || { echo "e.txt stayed"; exit 1; }

# Files named as the toolkit's options are files: Qt never sees them (it would
# take "-platform nope" for a platform to load, and drop "-reverse").
mkdir "$dir/h"
for name in -platform nope -reverse; do printf '%s\n' "$name" >"$dir/h/$name"; done
(cd "$dir/h" && exec "$zanfo" --protect -- -platform nope -reverse) &
run=$!
password_twice
summary_says "Files protected: 3 of 3."
xdotool key Return
ended_with 0
for name in -platform nope -reverse; do same_as_cli "$dir/h/$name"; done

# Cancel while a long file is on its way: the file done stays, nothing of the
# long one is left, not even in part.
mkdir "$dir/g"
printf 'first\n' >"$dir/g/1.txt"
truncate -s 1G "$dir/g/2.bin"  # long enough to be on its way for seconds
"$zanfo" --protect "$dir/g/1.txt" "$dir/g/2.bin" &
run=$!
password_twice
wait_for progress || { echo "no progress bar showed"; exit 1; }
box=$(focus_next "$box")
xdotool key Escape
summary_says "Files protected: 1 of 2."
summary_says "Cancelled: the file in progress left nothing behind; 0 not started."
xdotool key Return
ended_with 1
same_as_cli "$dir/g/1.txt"
[ "$(ls -A "$dir/g")" = "$(printf '1.txt\n1.txt.xxx\n2.bin')" ] || { echo "left in the folder: $(ls -A "$dir/g")"; exit 1; }
echo "Replace, Skip, an unreadable file, files named as options and Cancel, by keys"
