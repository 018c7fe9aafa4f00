#!/usr/bin/env bash
# zanfo-cli with a hardware key through age's plugin protocol, and the age
# command (1.1.1) with the same plugin (the tests' own, age-plugin-zanfotest)
# both ways: a file zanfo-cli protects for the token's key opens with age -d
# -i, and one age -r protects opens with zanfo-cli decodify --key; the
# plugin's message reaches the terminal made harmless; a plugin that dies or
# is missing leaves nothing written and says so.
# Usage: plugin_cli_test.sh ZANFO_CLI
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
cp "$here/age-plugin-zanfotest" "$dir/bin/"
export PATH="$dir/bin:$PATH" ZANFO_TEST_TOKEN="$dir/token" LC_ALL=C.UTF-8 LANGUAGE=en
unset ZANFO_TEST_PLUGIN_MODE ZANFO_TEST_PIN
fail() { echo "FAIL: $*"; exit 1; }
{ read -r recipient; read -r identity; } < <(age-plugin-zanfotest --new "$dir/token")
printf '# a test token\n%s\n' "$identity" >"$dir/key.txt"
chmod 600 "$dir/key.txt"
for size in 0 1 65536 65537; do
  head -c "$size" /dev/urandom >"$dir/plain"
  # zanfo-cli to age, and back: its message said, its escape made harmless.
  "$cli" codify -q --to "$recipient" "$dir/plain" -o "$dir/z.age"
  # (age writes nothing at all for an empty file: its output is read from standard output.)
  age -d -i "$dir/key.txt" "$dir/z.age" >"$dir/z.out" 2>/dev/null
  cmp "$dir/plain" "$dir/z.out" || fail "age does not open zanfo-cli's file of $size bytes"
  age -r "$recipient" -o "$dir/a.age" "$dir/plain"
  "$cli" decodify --key "$dir/key.txt" "$dir/a.age" -o "$dir/a.out" 2>"$dir/said"
  cmp "$dir/plain" "$dir/a.out" || fail "zanfo-cli does not open age's file of $size bytes"
  grep -qF 'age-plugin-zanfotest says: Touch the test token?[31m' "$dir/said" || fail "the message: $(cat -v "$dir/said")"
  rm -f "$dir"/*.age "$dir"/*.out
done
# Beside a person's key, in one file list (-R).
age-keygen -o "$dir/person.txt" 2>/dev/null
printf '%s\n%s\n' "$recipient" "$(age-keygen -y "$dir/person.txt")" >"$dir/people.txt"
"$cli" codify -q --to-file "$dir/people.txt" "$dir/plain" -o "$dir/both.age"
age -d -i "$dir/person.txt" -o "$dir/both.out" "$dir/both.age"
cmp "$dir/plain" "$dir/both.out" || fail "the person's key does not open the file for both"

# A token that asks for its PIN: asked on the terminal, echo off, and typed there.
ZANFO_TEST_PIN=4711 python3 - "$cli" "$dir" <<'PY' || fail "the PIN on the terminal"
import os, pty, select, sys
cli, folder = sys.argv[1], sys.argv[2]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(cli, [cli, "decodify", "--key", folder + "/key.txt", folder + "/both.age", "-o", folder + "/pin.out"])
seen = b""
while True:
    if not select.select([fd], [], [], 30)[0]:
        sys.exit("no prompt: %r" % seen)
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
    if seen.endswith(b"age-plugin-zanfotest asks: PIN of the test token: "):
        os.write(fd, b"4711\r")
_, status = os.waitpid(pid, 0)
if os.waitstatus_to_exitcode(status) != 0 or b"4711" in seen:
    sys.exit("status %d, the terminal showed: %r" % (os.waitstatus_to_exitcode(status), seen))
PY
cmp "$dir/plain" "$dir/pin.out" || fail "the file opened with the PIN"

# A plugin that dies: nothing written, and why said with its own words.
status=0
ZANFO_TEST_PLUGIN_MODE=die "$cli" codify --to "$recipient" "$dir/plain" -o "$dir/dead.age" 2>"$dir/said" || status=$?
[ "$status" -ne 0 ] || fail "a dead plugin's codify succeeded"
[ ! -e "$dir/dead.age" ] || fail "a dead plugin's codify left a file"
grep -qF "the plugin age-plugin-zanfotest failed: it stopped before it was done" "$dir/said" || fail "$(cat "$dir/said")"
grep -qF "age-plugin-zanfotest said: the test token fell out" "$dir/said" || fail "$(cat "$dir/said")"
age -r "$recipient" -o "$dir/a.age" "$dir/plain"
status=0
ZANFO_TEST_PLUGIN_MODE=die "$cli" decodify --key "$dir/key.txt" "$dir/a.age" -o "$dir/dead.out" 2>"$dir/said" || status=$?
[ "$status" -ne 0 ] && [ ! -e "$dir/dead.out" ] || fail "a dead plugin's decodify: $status, $(cat "$dir/said")"

# A plugin not on the PATH: said before anything is read.
status=0
PATH=/usr/bin:/bin "$cli" codify --to "$recipient" "$dir/plain" -o "$dir/none.age" 2>"$dir/said" || status=$?
[ "$status" -ne 0 ] && [ ! -e "$dir/none.age" ] || fail "a missing plugin: $status"
grep -qF "the plugin age-plugin-zanfotest that the keys name is not on the PATH" "$dir/said" || fail "$(cat "$dir/said")"
echo "plugin both ways with age: passed"
