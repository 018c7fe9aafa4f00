#!/usr/bin/env bash
# zanfo-cli.exe under Wine, as a user or a script on Windows would run it: the
# worked examples of the format byte for byte, files of 0, 1, 8191, 300,000
# bytes and 3 MiB with the bytes the Linux build writes, an existing output
# refused without --force, a wrong password, a password in another code page,
# the modern format both ways with the Linux build, a name beyond ASCII.
# Usage: cli_test.sh ZANFO-CLI.EXE LINUX-ZANFO-CLI
set -euo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
win() { "$here/../../scripts/wine-run.sh" "$exe" "$@"; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
expect() {  # expect WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
not() { ! "$@"; }
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
bytes() { python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "$1"; }

# The worked examples of the format: a file protected with "abc".
while read -r plain protected; do
  bytes "$plain" >plain
  rm -f plain.xxx
  printf 'abc\n' | win codify plain --password-stdin
  expect "the worked example $plain" test "$(hex plain.xxx)" = "$protected"
done <<'VECTORS'
486921 1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c0501b7f
426c6f7766697368 1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c02cf1c6b986e4ae11
546869727465656e2062797465 1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c0e9ebfc30f119775830dbdea4be
000102030405060708090a0b0c0d0e0f10111213 1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c07dfd232965eb78dc7c50acffdbc83af138b28218
VECTORS

# Files of every size that matters, against the Linux build's bytes.
for size in 0 1 8191 300000 3145728; do
  head -c "$size" /dev/urandom >"f$size"
  printf 'Seña 2026\n' | win codify "f$size" --password-stdin
  printf 'Seña 2026\n' | "$linux" codify "f$size" -o "linux$size.xxx" --password-stdin
  expect "$size bytes: the bytes of the Linux build" cmp -s "f$size.xxx" "linux$size.xxx"
  printf 'Seña 2026\n' | win decodify "f$size.xxx" -o "back$size" --password-stdin
  expect "$size bytes: restored byte for byte" cmp -s "f$size" "back$size"
done

# An existing output is left alone without --force, and replaced with it.
printf 'earlier' >kept.xxx
printf 'new' >kept
set +e
printf 'pw\n' | win codify kept --password-stdin 2>err
status=$?
set -e
expect "an existing output is refused (status 2)" test "$status" = 2
expect "and left as it was" test "$(cat kept.xxx)" = earlier
expect "and the user is told" grep -q "kept.xxx exists; nothing written (--force replaces it)" err
printf 'pw\n' | win codify kept --password-stdin --force
expect "--force replaces it" test "$(wc -c <kept.xxx)" = 35

# A wrong password: status 1, nothing written.
set +e
printf 'wrong\n' | win decodify kept.xxx -o nothing --password-stdin 2>err
status=$?
set -e
expect "a wrong password is status 1" test "$status" = 1
expect "and writes nothing" test ! -e nothing
expect "and says so" grep -q "wrong password, or not a protected file; nothing written" err

# A file made on a Windows system set to Cyrillic ("Hi!" under "Пароль", tools/vectors.py).
bytes 1be2f959d990d76e0cfec545476a3e096f30eb0164f223a2977096858f894af65b4987 >hi.xxx
printf 'Пароль\n' | win decodify hi.xxx --codepage 1251 --password-stdin
expect "--codepage 1251 opens a Cyrillic password's file" test "$(cat hi)" = 'Hi!'

# The modern format both ways with the Linux build, its password in any
# script; a damaged file is refused whole.
head -c 200000 /dev/urandom >modern
printf 'Пароль ζ\n' | win codify --format age modern --password-stdin
expect "the modern format is written as modern.age" test "$(head -c 21 modern.age)" = age-encryption.org/v1
printf 'Пароль ζ\n' | "$linux" decodify modern.age -o by-linux --password-stdin
expect "the Linux build opens what Windows wrote" cmp -s modern by-linux
printf 'Пароль ζ\n' | "$linux" codify --format age modern -o linux.age --password-stdin
printf 'Пароль ζ\n' | win decodify linux.age -o by-windows --password-stdin
expect "Windows opens what the Linux build wrote" cmp -s modern by-windows
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[-1] ^= 1; open(sys.argv[2], "wb").write(b)' linux.age damaged.age
set +e
printf 'Пароль ζ\n' | win decodify damaged.age -o from-damaged --password-stdin 2>err
status=$?
set -e
expect "a damaged file is status 1" test "$status" = 1
expect "and writes nothing" test ! -e from-damaged
expect "and says why" grep -q "damaged.age is damaged: a chunk's tag does not hold; nothing written" err

# A name beyond ASCII goes to the system as UTF-16 and comes back the same.
printf 'datos' >'año ñandú.txt'
printf 'pw\n' | win codify 'año ñandú.txt' --password-stdin
expect "a name beyond ASCII" test -s 'año ñandú.txt.xxx'
expect "nothing else is left in the folder" test -z "$(ls -A | grep -i zanfo || true)"

# The help is the Windows one, for /? as for --help, in the user's language.
win /? | tr -d '\r' >help
expect "/? shows the help" grep -q '^Usage:' help
expect "with Windows examples" grep -qF 'zanfo-cli check --password-file %USERPROFILE%\pw.txt *.xxx' help
expect "and nothing of Linux's" not grep -qE '/tmp|/dev|/proc|~/|3<|ACL|kernel' help
LANG=es_ES.UTF-8 win --help | tr -d '\r' >help
expect "in Spanish when asked" grep -q 'Ejemplos:' help

# Wildcards as cmd.exe hands them over, unexpanded: the files they match,
# folders left out; a pattern that matches nothing is named.
mkdir wild wild/legacy-folder.xxx
for n in 2 1; do
  printf 'file %s' "$n" >"wild/legacy-$n"
  printf 'pw\n' | "$linux" codify "wild/legacy-$n" --password-stdin
  rm "wild/legacy-$n"
done
printf 'pw\n' | win check --password-stdin 'wild\legacy-*.xxx' >out 2>&1 || true
expect "check legacy-*.xxx takes both files, in order" \
  test "$(tr -d '\r' <out | grep 'the password opens it' | grep -o 'legacy-[12]' | tr -d '\n')" = legacy-1legacy-2
printf 'pw\n' | win decodify --password-stdin 'wild\legacy-?.xxx' || true
expect "decodify legacy-?.xxx restores each" test "$(cat wild/legacy-1 wild/legacy-2)" = "file 1file 2"
set +e
printf 'pw\n' | win check --password-stdin 'wild\*.age' 2>err
status=$?
set -e
expect "a pattern that matches nothing is status 2" test "$status" = 2
expect "and named" grep -q 'no file matches it' err

echo "$failures failed"
exit $((failures > 0))
