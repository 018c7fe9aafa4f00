#!/usr/bin/env bash
# Runs a window test on an X display and a session bus of its own:
#   on_a_display.sh SCREEN SCRIPT ARGS...   (SCREEN as Xvfb takes it: 1024x768x24)
# A display that refuses the window's connection after it has answered
# xdpyinfo ("could not connect to display": three times in the last dozen full
# suites, always on a loaded machine, never when the test runs alone; its
# cause not found) says nothing about the window: the test is run once more
# on a fresh display, after what the first run showed, so that such a run
# stands in the log and any other failure, or a second refusal, still fails.
set -uo pipefail
screen=$1
shift
export ZANFO_IN_SESSION=1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run() {
  dbus-run-session -- xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 $screen" bash "$@" 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}
run "$@"
status=$?
if [ "$status" != 0 ] && grep -q "could not connect to display" "$log"; then
  echo "== the display refused the window's connection: the test once more, on a fresh display"
  run "$@"
  status=$?
fi
exit "$status"
