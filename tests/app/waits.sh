# Waits for what the window tests need, never a fixed time: each polls for its
# condition with a generous limit (a busy machine may be slow), and fails with
# a word when the limit passes. Sourced by the tests under tests/app.

# Polls "$@" every tenth of a second for up to $limit seconds (60 by default).
until_true() {
  local tries=$(( ${limit:-60} * 10 ))
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The X display answering (a server that xvfb-run started may still be
# coming up on a busy machine).
wait_for_display() {
  until_true xdpyinfo >/dev/null 2>&1 || { echo "the display $DISPLAY did not answer" >&2; return 1; }
}

# The accessibility bus, started and answering.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  until_true dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 || { echo "the accessibility bus did not start" >&2; return 1; }
}

# The id of a visible window with this title (other than window $2, when given).
visible_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$id" != "${2:-}" ] && { echo "$id"; return 0; }
  done
  return 1
}
window() {
  local id
  until_true visible_window "$@" >/dev/null && id=$(visible_window "$@") && { echo "$id"; return 0; }
  echo "no window '$1' showed" >&2
  return 1
}

# Window $1 is no longer shown.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
gone() { until_true eval "! viewable $1" || { echo "window $1 stayed" >&2; return 1; }; }

# A file is there, not empty.
file_made() { until_true test -s "$1" || { echo "$1 was not made" >&2; return 1; }; }
