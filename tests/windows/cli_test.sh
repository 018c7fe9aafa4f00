#!/usr/bin/env bash
# zanfo-cli.exe under Wine, as a user or a script on Windows would run it: the
# worked examples of the format byte for byte, files of 0, 1, 8191, 300,000
# bytes and 3 MiB with the bytes the Linux build writes, an existing output
# refused without --force, a wrong password, a password in another code page,
# the modern format both ways with the Linux build, a name beyond ASCII, long
# paths, names that read as options, outputs not left hidden, password files
# in UTF-16 and ANSI that reads as UTF-8 too, people's keys.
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
  # A UTF-8 line beyond ASCII reads as ANSI text too: said to be UTF-8.
  printf 'Seña 2026\n' | win codify "f$size" --password-stdin --password-encoding utf-8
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
printf 'Пароль ζ\n' | win codify --format age modern --password-stdin --password-encoding utf-8
expect "the modern format is written as modern.age" test "$(head -c 21 modern.age)" = age-encryption.org/v1
printf 'Пароль ζ\n' | "$linux" decodify modern.age -o by-linux --password-stdin
expect "the Linux build opens what Windows wrote" cmp -s modern by-linux
printf 'Пароль ζ\n' | "$linux" codify --format age modern -o linux.age --password-stdin
printf 'Пароль ζ\n' | win decodify linux.age -o by-windows --password-stdin --password-encoding utf-8
expect "Windows opens what the Linux build wrote" cmp -s modern by-windows
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[-1] ^= 1; open(sys.argv[2], "wb").write(b)' linux.age damaged.age
set +e
printf 'Пароль ζ\n' | win decodify damaged.age -o from-damaged --password-stdin --password-encoding utf-8 2>err
status=$?
set -e
expect "a damaged file is status 1" test "$status" = 1
expect "and writes nothing" test ! -e from-damaged
expect "and says why" grep -q "damaged.age was changed or damaged after it was protected; nothing written" err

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
for ask in -? /h /H; do
  win "$ask" | tr -d '\r' >help-too
  expect "$ask shows the same help" cmp -s help help-too
done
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

# Long paths (300 characters and more) through every way of writing: a new
# file, a replaced one, a restored one, and the walk of a folder (-r).
long=$(python3 -c 'print("/".join(["d" * 60] * 5))')
mkdir -p "$long"
printf 'deep' >"$long/f"
winlong=$(printf '%s' "$long" | tr / '\\')
printf 'pw\n' | win codify "$winlong\\f" --password-stdin
expect "a file 300 characters deep is protected" test "$(wc -c <"$long/f.xxx")" = 36
printf 'pw\n' | win codify "$winlong\\f" --password-stdin --force
expect "and replaced there" test "$(wc -c <"$long/f.xxx")" = 36
rm "$long/f"
printf 'pw\n' | win decodify "$winlong\\f.xxx" --password-stdin
expect "and restored there" test "$(cat "$long/f")" = deep
rm "$long/f.xxx"
printf 'pw\n' | win codify -r "d$(printf '%059d' 0 | tr 0 d)" --password-stdin
expect "and found by the walk of a folder" test -s "$long/f.xxx"
expect "nothing else is left there" test "$(ls -A "$long")" = "$(printf 'f\nf.xxx')"

# Names that read as options are names: the runtime hands them over as they stand.
printf 'x' >-platform
printf 'y' >-reverse
printf 'pw\n' | win codify --password-stdin -- -platform -reverse
expect "files named -platform and -reverse are protected" test -s ./-platform.xxx -a -s ./-reverse.xxx

# An output is seen once it is there: not hidden, listed by dir (which leaves hidden files out).
"$here/../../scripts/wine-run.sh" cmd /c dir /b kept.xxx f0.xxx back0 >listed 2>&1 || true
expect "written files are not hidden" test "$(tr -d '\r' <listed | sort | tr '\n' ' ')" = "back0 f0.xxx kept.xxx "

# Password files as Windows editors save them: Notepad's "Unicode" (UTF-16
# with its byte order mark) is read as such; an ANSI line that is valid UTF-8
# too ("Weiß€" in Windows-1252) is refused by codify, which says how to choose.
printf 'data' >enc
bytes fffe53006500f10061000d000a00 >unicode.txt
win codify enc -o enc.xxx --password-file unicode.txt
printf 'Se\xf1a\n' | "$linux" decodify enc.xxx -o enc.back --password-stdin --password-encoding ansi
expect "a UTF-16 password file" test "$(cat enc.back)" = data
printf 'Wei\xdf\x80\n' >ansi.txt
set +e
win codify enc -o ambiguous.xxx --password-file ansi.txt 2>err
status=$?
set -e
expect "an ANSI line that is UTF-8 too is refused to protect" test "$status" = 2 -a ! -e ambiguous.xxx
expect "and the user is told how to choose" grep -q -- "--password-encoding" err
win codify enc -o ambiguous.xxx --password-file ansi.txt --password-encoding ansi
win decodify ambiguous.xxx -o ambiguous.back --password-file ansi.txt
expect "named ansi, it protects; unnamed, both readings open it" test "$(cat ambiguous.back)" = data

# People's keys: a key file made, its public key, a file protected for it
# that the Linux build and age open with that key, and back; never a key file
# over an existing one.
public=$(win new-key -o me.key -q | tr -d '\r')
# Wine keeps no access list of its own here: it tells Windows programs what
# the file's mode says, and makes files that others of the group may write.
# Windows gives new-key's file an owner-only list, which the mode stands for.
chmod 600 me.key
expect "new-key prints a public key" test "${#public}" = 62
expect "public-key prints the same" test "$(win public-key me.key | tr -d '\r')" = "$public"
set +e
win new-key -o me.key -q 2>/dev/null
status=$?
set -e
expect "a key file is never written over" test "$status" = 1
printf 'for a key' >keyed
win codify --to "$public" keyed
"$linux" decodify --key me.key keyed.age -o keyed.linux
expect "the Linux build opens it with the key" test "$(cat keyed.linux)" = "for a key"
"$linux" codify --to "$public" -o back.age keyed
win decodify --key me.key back.age -o back.win
expect "and the other way round" test "$(cat back.win)" = "for a key"

echo "$failures failed"
exit $((failures > 0))
