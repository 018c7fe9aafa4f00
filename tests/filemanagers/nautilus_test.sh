#!/usr/bin/env bash
# The real thing: GNOME Files (Nautilus 43) on a display of its own, with a
# session bus and the accessibility bus; two files selected by keys, the
# menu opened with Shift+F10, "Protect with Zanfo…" chosen from it, the
# password typed twice into Zanfo's own dialog: the protected files stand
# beside the originals, byte for byte what zanfo-cli writes; then
# "Open with Zanfo…" on them restores them. A picture of the menu is kept
# when SHOT names a file.
# Usage: nautilus_test.sh ZANFO ZANFO-CLI EXTENSION [SHOT]
set -euo pipefail
if [ -z "${ZANFO_IN_SESSION:-}" ]; then
  export ZANFO_IN_SESSION=1
  exec dbus-run-session -- xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x900x24" bash "$0" "$@"
fi
zanfo=$1 cli=$2 extension=$3 shot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app/waits.sh"
command -v nautilus >/dev/null || { echo "nautilus is missing"; exit 1; }
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
wait_for_display
start_accessibility_bus
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share XDG_CACHE_HOME=$dir/home/.cache
mkdir -p "$XDG_DATA_HOME/nautilus-python/extensions" "$XDG_CACHE_HOME" "$dir/bin" "$dir/files"
cp "$extension" "$XDG_DATA_HOME/nautilus-python/extensions/zanfo.py"
ln -s "$zanfo" "$dir/bin/zanfo"  # the extension runs "zanfo" from the PATH
export PATH=$dir/bin:$PATH
# Zanfo, started by Nautilus, speaks to the accessibility bus as it would to a screen reader.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
printf 'informe anual\n' >"$dir/files/informe.txt"
head -c 300000 /dev/urandom >"$dir/files/foto.jpg"
password='Lluvia-de-Marzo-47'

# Without a window manager GTK 4 needs the software renderer to draw the folder.
GSK_RENDERER=cairo nautilus --new-window "$dir/files" >"$dir/nautilus.log" 2>&1 &
files=$(window files)
xdotool windowfocus --sync "$files"
choose() {  # selects every file, opens the menu by keys, and chooses an entry
  until_true xdotool mousemove --window "$files" 600 400 click 1
  xdotool key ctrl+a
  xdotool key shift+F10
  /usr/bin/python3 "$here/atspi_menu.py" Nautilus "$1" || { echo "no '$1' in the menu"; cat "$dir/nautilus.log"; exit 1; }
}
password_twice() {
  box=$(window Zanfo)
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  /usr/bin/python3 "$here/../app/atspi_wait.py" focus || { echo "the password line never had the focus"; exit 1; }
  xdotool type --delay 30 "$password"
  /usr/bin/python3 "$here/../app/atspi_wait.py" holds "${#password}" 20 || { echo "the password line missed keys"; exit 1; }
  if [ "$1" = twice ]; then
    xdotool key Tab
    xdotool type --delay 30 "$password"
  fi
  xdotool key Return
  summary=$(window Zanfo "$box")
  xdotool windowfocus --sync "$summary" 2>/dev/null || true
  xdotool key Return
  gone "$summary"
}

if [ -n "$shot" ]; then
  until_true xdotool mousemove --window "$files" 600 400 click 1
  xdotool mousemove 1270 890  # out of the picture
  xdotool key ctrl+a shift+F10
  /usr/bin/python3 - <<'PY' || true
import time, pyatspi
end = time.time() + 30
while time.time() < end:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and "Nautilus" in (app.name or ""):
            stack = [app]
            while stack:
                node = stack.pop()
                try:
                    if node.getRoleName() == "menu item" and node.name == "Protect with Zanfo…":
                        raise SystemExit(0)
                    stack.extend(c for c in node if c is not None)
                except SystemExit:
                    raise
                except Exception:
                    pass
    time.sleep(0.1)
PY
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut 0 0 900 700 | pnmtopng >"$shot"
  xdotool key Escape
fi

choose "Protect with Zanfo…"
password_twice twice
for name in informe.txt foto.jpg; do
  file_made "$dir/files/$name.xxx"
  printf '%s\n' "$password" | "$cli" codify --password-file /dev/stdin "$dir/files/$name" -o "$dir/$name.reference" >/dev/null
  cmp "$dir/files/$name.xxx" "$dir/$name.reference" || { echo "$name.xxx is not what zanfo-cli writes"; exit 1; }
done

# Open with Zanfo… on the protected files alone restores them beside themselves.
mkdir "$dir/back"
mv "$dir/files/informe.txt" "$dir/files/foto.jpg" "$dir/back/"
# Once the folder shows the protected files alone (as a screen reader hears its items).
xdotool windowfocus --sync "$files"
xdotool key ctrl+r
until_true /usr/bin/python3 - <<'PY' || { echo "Nautilus went on showing the moved files"; exit 1; }
import sys, pyatspi
names = set()
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and "Nautilus" in (app.name or ""):
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if node.name in ("informe.txt", "foto.jpg", "informe.txt.xxx", "foto.jpg.xxx"):
                    names.add(node.name)
                stack.extend(c for c in node if c is not None)
            except Exception:
                pass
sys.exit(0 if names == {"informe.txt.xxx", "foto.jpg.xxx"} else 1)
PY
choose "Open with Zanfo…"
password_twice once
for name in informe.txt foto.jpg; do
  file_made "$dir/files/$name"
  cmp "$dir/files/$name" "$dir/back/$name" || { echo "$name did not come back as it was"; exit 1; }
done
echo "Protect with Zanfo… and Open with Zanfo… in the real GNOME Files"
