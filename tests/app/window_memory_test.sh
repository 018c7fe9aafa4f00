#!/usr/bin/env bash
# The window's memory, taken (gdb's gcore) once a Codify or a Decodify is over
# and the window waits for the next: it holds the typed password in no form
# (UTF-16 as the toolkit keeps text, UTF-8, Windows-1252), nor the key block.
# Keys are typed into the real window on a display of its own, with a screen
# reader's bus listening, several runs of each.
# Usage: window_memory_test.sh ZANFO [RUNS]
set -euo pipefail
# The whole memory in the images: secret storage too, which is otherwise
# left out of dumps (and the process undumpable).
export ZANFO_CORE_DUMPS=1
zanfo=$1
runs=${2:-4}
if [ -z "${ZANFO_IN_SESSION:-}" ]; then
  exec "$(dirname "$0")/on_a_display.sh" 1024x768x24 "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/waits.sh"
for tool in gdb xdotool python3 xwininfo; do
  command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }
done
dir=$(mktemp -d)
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
wait_for_display
start_accessibility_bus
password='Ventana-Señal-4827'
head -c 200000 /dev/urandom >"$dir/plain"
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
# A format chosen at an earlier Protect: the first one's question is
# batch_test.sh's.
mkdir -p "$XDG_CONFIG_HOME/Tarvi"
printf '[Languages]\nFormat=classic\n' >"$XDG_CONFIG_HOME/Tarvi/Zanfo.ini"
mkdir -p "$HOME"

keys() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }

start() {
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb "$zanfo" "$@" &
  pid=$!
  main=$(window "Zanfo - tarvi.example")
  xdotool windowfocus --sync "$main"
}

# Presses KEY (Ctrl+E or Ctrl+D), types the password, waits for the file MADE
# and the success box, accepts it, and takes the memory image NAME of the
# window that waits for more.
operate() {
  local key=$1 name=$2 made=$3
  xdotool windowfocus --sync "$main"  # no window manager gives it back after a dialog
  keys "$key"
  box=$(window Zanfo)
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  # Keys go in once the password line takes them, and Enter once all are in.
  # xdotool types ñ on a key it lends the letter for a moment; on a busy
  # machine the window may read the key after it was given back, and the
  # letter is lost: then the line is emptied and the password typed again.
  /usr/bin/python3 "$here/atspi_wait.py" focus || { echo "the password line never had the focus"; exit 1; }
  for attempt in 1 2 3 4 5 6; do
    typed "$password"
    /usr/bin/python3 "$here/atspi_wait.py" holds "${#password}" 10 && break
    [ "$attempt" -lt 6 ] || { echo "the password line missed keys six times"; exit 1; }
    keys ctrl+a BackSpace
    /usr/bin/python3 "$here/atspi_wait.py" holds 0 || { echo "the password line would not empty"; exit 1; }
  done
  keys Return
  file_made "$made"
  done_box=$(window Zanfo "$box")
  xdotool windowfocus --sync "$done_box" 2>/dev/null || true
  keys Return  # the success box
  gone "$done_box"
  gdb -q -batch -nx -p "$pid" -ex "gcore $dir/$name" >"$dir/gdb.log" 2>&1 || true
  [ -s "$dir/$name" ] || { cat "$dir/gdb.log"; echo "no memory image was written"; exit 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

proposed=$HOME/tarvi.example/Zanfo/OutPut
for i in $(seq "$runs"); do
  rm -rf "$proposed"
  # Codify: the plain file comes through New File's dialog, as a user picks it.
  start
  keys ctrl+n
  picker=$(window "Select File")
  xdotool windowfocus --sync "$picker"
  typed "$dir/plain"
  keys Return
  gone "$picker"
  operate ctrl+e "codify$i.core" "$proposed/plain.xxx"
  # Decodify: the protected file from the command line, as a file manager starts it.
  start "$proposed/plain.xxx"
  operate ctrl+d "decodify$i.core" "$proposed/plain"
  cmp "$dir/plain" "$proposed/plain"
done

python3 - "$dir" "$password" "$runs" <<'PY'
import hashlib, sys
d, word, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
secrets = {
    "password (UTF-16)": word.encode("utf-16-le"),
    "password (UTF-32)": word.encode("utf-32-le"),
    "password (UTF-8)": word.encode("utf-8"),
    "password (Windows-1252)": word.encode("cp1252"),
    "key block": hashlib.sha1(word.encode("cp1252")).digest() + b"\xff" * 12,
}
bad = 0
for i in range(1, runs + 1):
    for core in (f"codify{i}.core", f"decodify{i}.core"):
        image = open(f"{d}/{core}", "rb").read()
        for what, value in secrets.items():
            if value in image:
                print(f"{core}: the {what} is in memory")
                bad += 1
print(f"{2 * runs} memory images clean" if not bad else f"{bad} secrets found")
sys.exit(1 if bad else 0)
PY
