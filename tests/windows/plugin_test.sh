#!/usr/bin/env bash
# age's plugins run by zanfo-cli.exe under Wine, with the tests' own plugin
# built for Windows (age-plugin-zanfotest.exe): a file for the token, alone
# and beside a person's key, opens with the token's key file and with the
# person's; the plugin found only by its name in the PATH's absolute
# folders; a plugin that dies ends the file with its words and nothing
# written; one that is missing is said before anything is read.
# Usage: plugin_test.sh ZANFO-CLI.EXE AGE-PLUGIN-ZANFOTEST.EXE
set -euo pipefail
exe=$(realpath "$1")
plugin=$(realpath "$2")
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
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
mkdir bin
cp "$plugin" bin/age-plugin-zanfotest.exe
export ZANFO_TEST_TOKEN
ZANFO_TEST_TOKEN=$(windows_path "$dir/token")
on_path=$(windows_path "$dir/bin")
keys=$(WINEPATH=$on_path "$here/../../scripts/wine-run.sh" bin/age-plugin-zanfotest.exe --new "$ZANFO_TEST_TOKEN" | tr -d '\r')
recipient=$(sed -n 1p <<<"$keys")
printf '%s\n' "$(sed -n 2p <<<"$keys")" >token-key.txt
win new-key -q -o person.txt | tr -d '\r' >person.pub
expect "the plugin made its token's two keys" test "${recipient:0:14}" = age1zanfotest1

for size in 0 1 65536 65537; do
  head -c "$size" /dev/urandom >plain
  rm -f plain.age back
  WINEPATH=$on_path win codify -q --to "$recipient" plain -o plain.age
  WINEPATH=$on_path win decodify -q --key token-key.txt plain.age -o back
  expect "$size bytes for the token open with its key" cmp -s plain back
done

rm -f plain.age back back2
WINEPATH=$on_path win codify -q --to "$recipient" --to "$(cat person.pub)" plain -o plain.age
WINEPATH=$on_path win decodify -q --key token-key.txt plain.age -o back
win decodify -q --key person.txt plain.age -o back2
expect "a file for the token and a person opens with the token" cmp -s plain back
expect "and with the person's key, no plugin asked" cmp -s plain back2

rm -f back
set +e
said=$(ZANFO_TEST_PLUGIN_MODE=die WINEPATH=$on_path win decodify --key token-key.txt plain.age -o back 2>&1 | tr -d '\r')
status=$?
set -e
expect "a plugin that dies ends the file with an error" test "$status" -ne 0
expect "in its words, its line's end taken off" grep -qx "zanfo-cli: age-plugin-zanfotest said: the test token fell out" <<<"$said"
expect "and nothing is written" test ! -e back

set +e
said=$(win codify --to "$recipient" plain -o missing.age 2>&1 | tr -d '\r')
relative=$(cd bin && WINEPATH=. "$here/../../scripts/wine-run.sh" "$exe" codify --to "$recipient" ../plain -o ../relative.age 2>&1 | tr -d '\r')
set -e
expect "a plugin not on the PATH is said" grep -q "age-plugin-zanfotest" <<<"$said"
expect "and nothing is written" test ! -e missing.age
expect "the working folder is never looked in, even named by the PATH" test ! -e relative.age

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all passed"
