#!/usr/bin/env bash
# zanfo.exe under Wine on a virtual display, driven by keys as a user drives
# it: started with a protected file, Ctrl+D, the password, Enter, and the plain
# file is there byte for byte; a wrong password writes nothing; New File and
# Codify File by keys write the bytes the Linux build writes; a language
# stored in the registry is the one at start; the title is the Linux window's.
# With the tests' plugin built for Windows, a hardware key through it.
# Usage: window_test.sh ZANFO.EXE LINUX-ZANFO-CLI [AGE-PLUGIN-ZANFOTEST.EXE]
set -euo pipefail
if [ -z "${ZANFO_ON_XVFB:-}" ]; then
  ZANFO_ON_XVFB=1 exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
exe=$(realpath "$1")
linux=$(realpath "$2")
plugin=$([ -n "${3:-}" ] && realpath "$3" || true)
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${ZANFO_WINEPREFIX:-$here/../../build-windows/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
dir=$(mktemp -d)
export XDG_DATA_HOME="$dir/.data"
mkdir -p "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info"
outputs="$WINEPREFIX/drive_c/tarvi.example"
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  rm -rf "$dir" "$outputs"
}
trap cleanup EXIT
cd "$dir"
failures=0
expect() {  # expect WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
bytes() { python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "$1"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
language() { wine reg add 'HKCU\Tarvi\Zanfo\Languages' /v Languages /t REG_SZ /d "$1" /f >/dev/null 2>&1; }
stored_language() { wine reg query 'HKCU\Tarvi\Zanfo\Languages' /v Languages 2>/dev/null | tr -d '\r' | awk '/Languages/ && NF == 3 {print $3}'; }
not() { ! "$@"; }
forget_format() { wine reg delete 'HKCU\Tarvi\Zanfo\Languages' /v Format /f >/dev/null 2>&1 || true; }
store_format() { wine reg add 'HKCU\Tarvi\Zanfo\Languages' /v Format /t REG_SZ /d "$1" /f >/dev/null 2>&1; }
stored_format() { wine reg query 'HKCU\Tarvi\Zanfo\Languages' /v Format 2>/dev/null | tr -d '\r' | awk '/Format/ && NF == 3 {print $3}'; }

# The id of the first window titled exactly $1, once it shows ($2 seconds at
# most, 30 by default).
wait_for() {
  local id
  for _ in $(seq $((${2:-30} * 5))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  echo "no window titled '$1'" >&2
  return 1
}
shows() { wait_for "$1" >/dev/null; }
wait_gone() {
  for _ in $(seq 150); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.2
  done
  return 1
}
wait_file() {
  for _ in $(seq 150); do [ -e "$1" ] && return 0; sleep 0.2; done
  return 1
}
# The keyboard's focus is in window $1 (or in a control of it).
focused_in() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
  [ "$focus" = "$1" ] || xwininfo -tree -id "$1" 2>/dev/null | grep -q "^ *$focus "
}
# Keys typed into a window, as a keyboard types them, once it has the focus.
keys() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  for _ in $(seq 100); do focused_in "$window" && break; sleep 0.1; done
  xdotool "$@"
}
start() {
  wine "$exe" "$@" &
  app=$!
  # A fresh Wine prefix takes its time over its first window.
  main=$(wait_for "Zanfo - tarvi.example" 120) || main=""
}
stop() {
  keys "$main" key alt+F4
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
# Types a password into the password box and presses Enter; then waits for
# the box that answers and closes it with Enter.
password() {
  local box
  box=$(wait_for Zanfo)
  keys "$box" type --delay 40 "$1"
  keys "$box" key Return
  wait_gone "$box"
}
# New File, and the file $1 picked in its dialog by keys.
new_file() {
  keys "$main" key ctrl+n
  pick=$(wait_for "Select File")
  keys "$pick" type --delay 20 "$(windows_path "$1")"
  keys "$pick" key Return
  wait_gone "$pick"
}
# Window $1 lies whole on the 1024x768 screen, its middle within 40 pixels of the screen's.
centred() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/\1=/p' |
    sed 's/^X=/x=/; s/^Y=/y=/; s/^WIDTH=/w=/; s/^HEIGHT=/h=/')"
  ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) &&
    (((x + w / 2 - 512) ** 2 <= 1600 && (y + h / 2 - 384) ** 2 <= 1600)) ||
    { echo "     at $x,$y, $w x $h" >&2; return 1; }
}
close_answer() {
  local answer
  answer=$(wait_for "$1")
  keys "$answer" key Return
  wait_gone "$answer"
}

# The worked example of the format: "Blowfish" protected with "abc".
example=1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c02cf1c6b986e4ae11
bytes "$example" >example.xxx
language 1
forget_format

echo "== Started with a protected file: Ctrl+D, the password, Enter"
start "$(windows_path "$dir/example.xxx")"
expect "the window is up, titled as on Linux" test -n "$main"
keys "$main" key ctrl+d
password abc
close_answer Zanfo
expect "the plain file is there byte for byte" test "$(cat example)" = Blowfish
stop

echo "== An earlier file at the output name goes to the Recycle Bin"
cp example.xxx bin.xxx
printf 'the earlier bin' >bin
start "$(windows_path "$dir/bin.xxx")"
keys "$main" key alt+d  # the button's underlined letter, as Ctrl+D
password abc
close_answer Zanfo
stop
expect "the output takes its name" test "$(cat bin)" = Blowfish
# Wine's Recycle Bin is the desktop's Trash (the test's own, in XDG_DATA_HOME).
expect "the earlier file is in the Recycle Bin" grep -rqx 'the earlier bin' "$XDG_DATA_HOME/Trash/files"

echo "== A larger file with a name beyond ASCII, protected by the Linux build"
head -c 3145728 /dev/urandom >'año 2026.bin'
printf 'correct horse 7\n' | "$linux" codify 'año 2026.bin' -o 'año 2026.bin.xxx' --password-stdin
mv 'año 2026.bin' original.bin
start "$(windows_path "$dir/año 2026.bin.xxx")"
keys "$main" key ctrl+d
password 'correct horse 7'
close_answer Zanfo
expect "3 MiB restored byte for byte" cmp -s original.bin 'año 2026.bin'
stop

echo "== A wrong password writes nothing"
rm 'año 2026.bin'
before=$(ls -A)
start "$(windows_path "$dir/año 2026.bin.xxx")"
keys "$main" key ctrl+d
password wrong
close_answer Zanfo
expect "no file is written" test ! -e 'año 2026.bin'
expect "and nothing is left in the folder" test "$(ls -A)" = "$before"
stop

echo "== New File and Codify File by keys, the first: the format is the user's to pick"
printf 'Blowfish' >plain
start
new_file "$dir/plain"
keys "$main" key ctrl+e
box=$(wait_for Zanfo)
keys "$box" type --delay 40 "abc"
# Enter with no format picked takes nothing (were it taken, no choice would be
# stored: the check below); Tab to the choice (the first of the two takes the
# focus), the arrow down to the classic one, Enter is OK.
keys "$box" key Return
keys "$box" key Tab Down Return
wait_gone "$box"
close_answer Zanfo
made="$outputs/Zanfo/OutPut/plain.xxx"
expect "the protected file is where New File proposed it" wait_file "$made"
expect "with the bytes of the worked example" cmp -s "$made" example.xxx
expect "the first choice is kept" test "$(stored_format)" = classic
stop

echo "== The modern format, chosen in the password box by keys, and kept beside the language"
rm -f "$made"
start
new_file "$dir/plain"
keys "$main" key ctrl+e
box=$(wait_for Zanfo)
keys "$box" type --delay 40 "abc"
# Tab from the line to the choice of format (to the one chosen, the classic
# one); the arrow up takes the modern one, Enter is OK.
keys "$box" key Tab Up Return
wait_gone "$box"
close_answer Zanfo
modern="$outputs/Zanfo/OutPut/plain.age"
expect "the output takes the modern format's name" wait_file "$modern"
expect "and the Linux build opens it" sh -c "printf 'abc\n' | '$linux' decodify '$modern' -o '$dir/from-modern' --password-stdin && cmp -s '$dir/plain' '$dir/from-modern'"
expect "the choice is kept beside the language" test "$(stored_format)" = age
stop
store_format classic

echo "== Codify File with an empty password asks first, and No (the default) writes nothing"
rm -f "$made"
start
new_file "$dir/plain"
keys "$main" key ctrl+e
password ""
expect "the question is asked" shows Zanfo
close_answer Zanfo
expect "and nothing is protected" test ! -e "$made"
stop

echo "== Tab goes in the window's order, Enter presses the focused button"
cp example.xxx again.xxx
start "$(windows_path "$dir/again.xxx")"
# From the tabs: the input box, the output box, New File.
keys "$main" key Tab Tab Tab Return
expect "Tab, Tab, Tab, Enter is New File" shows "Select File"
# (Wine's file dialog takes no Escape; Alt+F4 closes it as Cancel does.)
keys "$(wait_for "Select File")" key alt+F4
# Back from New File: the output box, the input box, the tabs, Decodify File.
keys "$main" key shift+Tab shift+Tab shift+Tab shift+Tab Return
password abc
close_answer Zanfo
expect "Shift+Tab back round to Decodify File, Enter presses it" test "$(cat again 2>/dev/null)" = Blowfish
stop

echo "== The Languages tab: Tab lands on the language chosen, not on the first"
language 3
start
keys "$main" key ctrl+Tab Tab Return
stop  # the window gone, what Enter pressed is stored
expect "Tab and Enter on the Languages tab keep Portuguese" test "$(stored_language)" = 3
language 1

echo "== Protect with Zanfo on three files: Explorer starts three zanfo.exe, and one password box takes them"
# Each named as its own folder has it (a.txt in three folders): three files.
mkdir -p selection/1 selection/2 selection/3
for n in 1 2 3; do printf 'file %s' "$n" >"selection/$n/a.txt"; done
runs=()
for n in 1 2 3; do
  (cd "selection/$n" && exec wine "$exe" --protect -- a.txt) &
  runs+=($!)
done
box=$(wait_for Zanfo 120)
keys "$box" type --delay 40 "Lluvia-47"
keys "$box" key Tab
keys "$box" type --delay 40 "Lluvia-47"
keys "$box" key Return
wait_gone "$box"
close_answer Zanfo  # the summary
for run in "${runs[@]}"; do wait "$run" 2>/dev/null || true; done
for n in 1 2 3; do
  printf 'Lluvia-47\n' | "$linux" codify "selection/$n/a.txt" -o "selection/$n/reference" --password-stdin
  expect "$n/a.txt protected beside itself, the bytes of the Linux build" cmp -s "selection/$n/a.txt.xxx" "selection/$n/reference"
done
expect "by one run: no other password box is left" not shows Zanfo 2

echo "== Outputs that stand there, asked about once: Skip (the default) keeps them; Cancel in the middle keeps the file done and nothing of the long one"
mkdir second
printf 'alpha' >second/a.txt
printf 'kept' >second/a.txt.xxx
printf 'beta' >second/b.txt
truncate -s 1G second/c.bin  # long enough to be on its way for seconds
wine "$exe" --protect -- "$(windows_path "$dir/second/a.txt")" "$(windows_path "$dir/second/b.txt")" \
  "$(windows_path "$dir/second/c.bin")" &
run=$!
question=$(wait_for Zanfo 120)
keys "$question" key Return
wait_gone "$question"
box=$(wait_for Zanfo)
expect "the password box of a file manager's run is centred on the screen" centred "$box"
keys "$box" type --delay 40 "Lluvia-47"
keys "$box" key Tab
keys "$box" type --delay 40 "Lluvia-47"
keys "$box" key Return
wait_gone "$box"
progress=$(wait_for Zanfo)
expect "and so is its progress window" centred "$progress"
keys "$progress" key Escape
wait_gone "$progress"
close_answer Zanfo  # the summary
wait "$run" 2>/dev/null || true
printf 'Lluvia-47\n' | "$linux" codify second/b.txt -o b.reference --password-stdin
expect "the output that stood there is kept as it was" test "$(cat second/a.txt.xxx)" = kept
expect "the file before Cancel is protected, the bytes of the Linux build" cmp -s second/b.txt.xxx b.reference
expect "and nothing is left of the long one" test "$(ls -A second | tr '\n' ' ')" = "a.txt a.txt.xxx b.txt b.txt.xxx c.bin "

echo "== Suggest a passphrase by its key (Alt+S): both lines take it, and OK"
mkdir suggest
printf 'to keep' >suggest/s.txt
wine "$exe" --protect -- "$(windows_path "$dir/suggest/s.txt")" &
run=$!
box=$(wait_for Zanfo 120)
keys "$box" key alt+s Return
wait_gone "$box"
close_answer Zanfo  # the summary
wait "$run" 2>/dev/null || true
expect "the file is protected with the words suggested" test -s suggest/s.txt.xxx

echo "== Open with Zanfo on files of two passwords: the summary offers another for the rest, Y takes it"
mkdir two
bytes "$example" >two/a.xxx
printf 'beta' >two/b
printf 'other\n' | "$linux" codify two/b -o two/b.xxx --password-stdin
rm two/b
wine "$exe" --unprotect -- "$(windows_path "$dir/two/a.xxx")" "$(windows_path "$dir/two/b.xxx")" &
run=$!
password abc
offer=$(wait_for Zanfo)
keys "$offer" key y
wait_gone "$offer"
password other
close_answer Zanfo  # the summary
wait "$run" 2>/dev/null || true
expect "the first password's file is restored" test "$(cat two/a 2>/dev/null)" = Blowfish
expect "and the second's, after the offer" test "$(cat two/b 2>/dev/null)" = beta

echo "== Many outputs that stand there: five names in the question, all eight one button away, the question there after"
mkdir many
many=()
for n in 1 2 3 4 5 6 7 8; do
  printf 'plain %d' "$n" >"many/f$n.txt"
  printf 'kept' >"many/f$n.txt.xxx"
  many+=("$(windows_path "$dir/many/f$n.txt")")
done
wine "$exe" --protect -- "${many[@]}" &
run=$!
question=$(wait_for Zanfo 120)
keys "$question" key Tab Return  # from Skip them, the default, to "Show all 8 names"
list=""
for _ in $(seq 150); do
  list=$(xdotool search --onlyvisible --name '^Zanfo$' 2>/dev/null | grep -vx "$question" | tail -1 || true)
  [ -n "$list" ] && break
  sleep 0.2
done
expect "Show all 8 names opens the list" test -n "$list"
if [ -n "$list" ]; then
  keys "$list" key Escape
  expect "Escape closes the list" wait_gone "$list"
fi
expect "and the question stands" shows Zanfo
keys "$question" key shift+Tab Return  # back from Show all to Skip them
wait_gone "$question"
close_answer Zanfo  # nothing to do
wait "$run" 2>/dev/null || true
expect "every output that stood there is kept" test "$(cat many/*.xxx | tr -d '\n')" = keptkeptkeptkeptkeptkeptkeptkept

echo "== A file for people's keys asks for the key file, and opens with it"
"$linux" new-key -q -o key.txt >key.pub
printf 'for my key' >keyed
"$linux" codify -q --to "$(cat key.pub)" keyed -o keyed.age
rm keyed
start "$(windows_path "$dir/keyed.age")"
keys "$main" key ctrl+d
picker=$(wait_for "Choose your key file")
keys "$picker" type --delay 20 "$(windows_path "$dir/key.txt")"
keys "$picker" key Return
wait_gone "$picker"
close_answer Zanfo
expect "the file opens with the key picked" test "$(cat keyed 2>/dev/null)" = "for my key"
expect "and the key file is kept for the next time" \
  test "$(wine reg query 'HKCU\Tarvi\Zanfo\Languages' /v KeyFile 2>/dev/null | tr -d '\r' | awk '/KeyFile/ {print $3}')" = \
  "$(windows_path "$dir/key.txt")"
stop

echo "== Open with Zanfo on a file for people's keys and one for a password: the key file offered, then the password"
mkdir mixed
printf 'for my key' >mixed/k
"$linux" codify -q --to "$(cat key.pub)" mixed/k -o mixed/k.age
rm mixed/k
bytes "$example" >mixed/p.xxx
wine "$exe" --unprotect -- "$(windows_path "$dir/mixed/k.age")" "$(windows_path "$dir/mixed/p.xxx")" &
run=$!
picker=$(wait_for "Choose your key file" 120)
keys "$picker" key Return  # the key file that opened a file last, offered
wait_gone "$picker"
password abc
close_answer Zanfo  # the summary
wait "$run" 2>/dev/null || true
expect "the file for keys opens with the key file" test "$(cat mixed/k 2>/dev/null)" = "for my key"
expect "and the other with the password" test "$(cat mixed/p 2>/dev/null)" = Blowfish

echo "== Codify File for people's keys: For people's keys… in the password box, the list typed, and the file opens with each one's key"
"$linux" new-key -q -o colleague.txt >colleague.pub
rm -f "$outputs/Zanfo/OutPut/plain.xxx" "$outputs/Zanfo/OutPut/plain.age"
start
new_file "$dir/plain"
keys "$main" key ctrl+e
box=$(wait_for Zanfo)
keys "$box" key alt+k  # For people's keys…, by its underlined letter
wait_gone "$box"
people=$(wait_for Zanfo)
keys "$people" type --delay 10 "Colleague $(cat colleague.pub)"
keys "$people" key Return  # a new line in the list
keys "$people" type --delay 10 "$(cat key.pub)"
keys "$people" key Tab Tab Tab Return  # past Read… and Make my own key… to OK
wait_gone "$people"
close_answer Zanfo
keyed="$outputs/Zanfo/OutPut/plain.age"
expect "the file is written in the modern format" wait_file "$keyed"
expect "and opens with the colleague's key" sh -c "'$linux' decodify -q --key colleague.txt '$keyed' -o from-colleague && cmp -s plain from-colleague"
expect "and with the user's own" sh -c "'$linux' decodify -q --key key.txt '$keyed' -o from-mine && cmp -s plain from-mine"
expect "the list of people is kept beside the language" \
  sh -c "wine reg query 'HKCU\\Tarvi\\Zanfo\\Languages' /v People 2>/dev/null | grep -q Colleague"
stop

echo "== Protect with Zanfo… for people's keys: the list kept from the window, OK, and the files open with the key"
mkdir forpeople
printf 'one' >forpeople/a.txt
printf 'two' >forpeople/b.txt
wine "$exe" --protect -- "$(windows_path "$dir/forpeople/a.txt")" "$(windows_path "$dir/forpeople/b.txt")" &
run=$!
box=$(wait_for Zanfo 120)
keys "$box" key alt+k
wait_gone "$box"
people=$(wait_for Zanfo)
keys "$people" key Tab Tab Tab Return  # the list kept from the window's run, as it was
wait_gone "$people"
close_answer Zanfo  # the summary
wait "$run" 2>/dev/null || true
expect "each file of the selection opens with the colleague's key" \
  sh -c "'$linux' decodify -q --key colleague.txt forpeople/a.txt.age -o a.back && '$linux' decodify -q --key colleague.txt forpeople/b.txt.age -o b.back && test \"\$(cat a.back b.back)\" = onetwo"
expect "and the originals stay" test -e forpeople/a.txt -a -e forpeople/b.txt
wine reg delete 'HKCU\Tarvi\Zanfo\Languages' /v People /f >/dev/null 2>&1 || true

if [ -n "$plugin" ]; then
  echo "== A hardware key through its plugin: Codify for its public key, Decodify with its key file, its message and PIN in the window's boxes"
  mkdir pbin
  cp "$plugin" pbin/age-plugin-zanfotest.exe
  export ZANFO_TEST_TOKEN WINEPATH
  ZANFO_TEST_TOKEN=$(windows_path "$dir/token") WINEPATH=$(windows_path "$dir/pbin")
  tokenkeys=$(wine pbin/age-plugin-zanfotest.exe --new "$ZANFO_TEST_TOKEN" | tr -d '\r')
  printf '%s\n' "$(sed -n 2p <<<"$tokenkeys")" >token-key.txt
  printf 'for the token' >tokened
  start
  new_file "$dir/tokened"
  keys "$main" key ctrl+e
  box=$(wait_for Zanfo)
  keys "$box" key alt+k
  wait_gone "$box"
  people=$(wait_for Zanfo)
  keys "$people" type --delay 10 "Token $(sed -n 1p <<<"$tokenkeys")"
  keys "$people" key Tab Tab Tab Return
  wait_gone "$people"
  close_answer Zanfo
  stop
  tokened="$outputs/Zanfo/OutPut/tokened.age"
  expect "the file for the token is written" wait_file "$tokened"
  rm tokened
  export ZANFO_TEST_PIN=4711
  start "$(windows_path "$tokened")"
  keys "$main" key ctrl+d
  picker=$(wait_for "Choose your key file")
  keys "$picker" type --delay 20 "$(windows_path "$dir/token-key.txt")"
  keys "$picker" key Return
  wait_gone "$picker"
  close_answer Zanfo  # the plugin's message: touch the token
  password 4711       # its PIN, then the box that says the file opened
  stop
  unset ZANFO_TEST_PIN WINEPATH
  expect "it opens through the plugin, its PIN typed in the window" test "$(cat "$outputs/Zanfo/OutPut/tokened" 2>/dev/null)" = "for the token"
  wine reg delete 'HKCU\Tarvi\Zanfo\Languages' /v People /f >/dev/null 2>&1 || true
fi

echo "== The language stored in the registry is the one at start"
language 2
start
keys "$main" key ctrl+n
expect "New File's dialog is titled in Spanish" shows "Seleccionar Archivo"
picker=$(wait_for "Seleccionar Archivo")
keys "$picker" key alt+F4
wait_gone "$picker"
keys "$main" key alt+a  # Abrir Archivo, by its underlined letter
expect "Alt+A is Open File's key in Spanish" shows "Abrir Archivo"
keys "$(wait_for "Abrir Archivo")" key alt+F4
expect "and the stored choice is left as it was" test "$(stored_language)" = 2
stop
language 1

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all passed"
