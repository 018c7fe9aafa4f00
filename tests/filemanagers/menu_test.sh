#!/usr/bin/env bash
# The real thing: a file manager (GNOME Files, Nemo, Thunar or Dolphin) on a
# display of its own, with a session bus and the accessibility bus, Zanfo's
# entries installed as a user's would be. Two files are selected by keys, the
# menu opened by its key, "Protect with Zanfo…" chosen from it, the password
# typed twice into Zanfo's own dialog: the protected files stand beside the
# originals, byte for byte what zanfo-cli writes. Then, in a folder holding
# the protected files alone, "Open with Zanfo…" restores them beside
# themselves. A picture of the menu is kept when SHOT names a file.
# Usage: menu_test.sh MANAGER ZANFO ZANFO-CLI ENTRIES-FOLDER [SHOT]
set -euo pipefail
if [ -z "${ZANFO_IN_SESSION:-}" ]; then
  export ZANFO_IN_SESSION=1
  exec dbus-run-session -- xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x900x24" bash ${ZANFO_TRACE:+-x} "$0" "$@"
fi
manager=$1 zanfo=$2 cli=$3 entries=$4 shot=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app/waits.sh"
command -v "$manager" >/dev/null || { echo "$manager is missing"; exit 1; }
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
wait_for_display
start_accessibility_bus
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share XDG_CACHE_HOME=$dir/home/.cache
# A format chosen at an earlier Protect: the first one's question is
# batch_test.sh's.
mkdir -p "$XDG_CONFIG_HOME/Tarvi"
printf '[Languages]\nFormat=classic\n' >"$XDG_CONFIG_HOME/Tarvi/Zanfo.ini"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$dir/bin" "$dir/files" "$dir/protected"
ln -s "$zanfo" "$dir/bin/zanfo"  # the entries run "zanfo" from the PATH
export PATH=$dir/bin:$PATH
# Zanfo, started by the file manager, speaks to the accessibility bus as it would to a screen reader.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

# Protected files known by their type, as the package's install makes them.
mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$entries/../packaging/zanfo-mime.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime"

# Each manager's entries where a user's own go, how it is started, its
# window's title for a folder, the key that opens the selection's menu, and
# how the bus lets a screen reader choose from that menu.
case $manager in
  nautilus)
    mkdir -p "$XDG_DATA_HOME/nautilus-python/extensions"
    cp "$entries/zanfo-nautilus.py" "$XDG_DATA_HOME/nautilus-python/extensions/zanfo.py"
    # Without a window manager GTK 4 needs the software renderer to draw the folder.
    start() { GSK_RENDERER=cairo nautilus --new-window "$1" >>"$dir/$manager.log" 2>&1 & }
    title() { echo "$1"; }
    menu_key=shift+F10 how=click ;;
  nemo)
    mkdir -p "$XDG_DATA_HOME/nemo/actions"
    cp "$entries"/*.nemo_action "$XDG_DATA_HOME/nemo/actions/"
    start() { nemo "$1" >>"$dir/$manager.log" 2>&1 & }
    title() { echo "$1"; }
    menu_key=shift+F10 how=click ;;
  thunar)
    "$zanfo" --file-manager-actions install
    start() { thunar "$1" >>"$dir/$manager.log" 2>&1 & }
    title() { echo "$1 - Thunar"; }
    menu_key=shift+F10 how=click ;;
  dolphin)
    # A service menu of the user's own is taken only when it may be run.
    mkdir -p "$XDG_DATA_HOME/kio/servicemenus"
    install -m 0755 "$entries"/zanfo-*.desktop "$XDG_DATA_HOME/kio/servicemenus/"
    # Qt 5 run as root finds the accessibility bus only where X tells it, and
    # joins it only if its registry is already there.
    /usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount'
    xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$(dbus-send --session --print-reply --dest=org.a11y.Bus \
      /org/a11y/bus org.a11y.Bus.GetAddress | sed -n 's/.*string "\(.*\)"/\1/p')"
    start() { dolphin --new-window "$1" >>"$dir/$manager.log" 2>&1 & }
    title() { echo "$1"; }  # the plain X name; the full one adds " — Dolphin"
    menu_key=Menu how=walk ;;
  *) echo "no such file manager: $manager"; exit 2 ;;
esac

printf 'informe anual\n' >"$dir/files/informe.txt"
head -c 300000 /dev/urandom >"$dir/files/foto.jpg"
password='Lluvia-de-Marzo-47'

# Selects every file of the folder in window $1 and chooses $2 from its menu;
# a menu that showed without it (the selection not yet made) is closed and the
# choice made again.
choose() {
  local tries
  for tries in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    until_true xdotool mousemove --window "$1" 600 400 click 1
    xdotool key ctrl+a
    /usr/bin/python3 "$here/atspi_menu.py" choose "$manager" "$menu_key" "$2" "$how" && return 0
    xdotool key Escape
  done
  echo "no '$2' in the menu of $manager"; cat "$dir/$manager.log"; exit 1
}
password_twice() {
  local box summary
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

start "$dir/files"
files=$(window "$(title files)")
if [ -n "$shot" ]; then
  until_true xdotool mousemove --window "$files" 600 400 click 1
  xdotool mousemove 1270 890  # out of the picture
  xdotool key ctrl+a "$menu_key"
  /usr/bin/python3 "$here/atspi_menu.py" shown "$manager" "Protect with Zanfo…" || true
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut 0 0 900 700 | pnmtopng >"$shot"
  xdotool key Escape
fi

choose "$files" "Protect with Zanfo…"
password_twice twice
for name in informe.txt foto.jpg; do
  file_made "$dir/files/$name.xxx"
  printf '%s\n' "$password" | "$cli" codify --password-file /dev/stdin "$dir/files/$name" -o "$dir/$name.reference" >/dev/null
  cmp "$dir/files/$name.xxx" "$dir/$name.reference" || { echo "$name.xxx is not what zanfo-cli writes"; exit 1; }
  mv "$dir/files/$name.xxx" "$dir/protected/"
done

# Open with Zanfo… on the protected files alone, in a window of their own.
start "$dir/protected"
protected=$(window "$(title protected)")
choose "$protected" "Open with Zanfo…"
password_twice once
for name in informe.txt foto.jpg; do
  file_made "$dir/protected/$name"
  cmp "$dir/protected/$name" "$dir/files/$name" || { echo "$name did not come back as it was"; exit 1; }
done
echo "Protect with Zanfo… and Open with Zanfo… in the real $manager"
