#!/usr/bin/env bash
# Runs the safe-file layer's, the jobs' and zanfo-cli's tests again as an ordinary user. Run as
# root, the suite never puts the permission checks to the test (root may write
# anywhere), so they run once more under an account of their own. The skipped
# tests are listed with their reasons; the closing line counts the tests as CTest does.
# Usage: user-tests.sh BUILD-FOLDER [LOG]
set -euo pipefail
build=$1
log=${2:-/dev/null}
user=zanfo-tester
[ "$(id -u)" -eq 0 ] || { echo "not root: the suite already ran as an ordinary user"; exit 0; }
id "$user" >/dev/null 2>&1 ||
  useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$user"
# The programs go where the user may run them, whatever folder the build is in.
place=$(mktemp -d /tmp/zanfo-user-tests.XXXXXX)
trap 'rm -rf "$place"' EXIT
chmod 755 "$place"
cp "$build/tests/files/files_tests" "$build/tests/jobs/jobs_tests" "$build/tests/cli/cli_tests" \
  "$build/cli/zanfo-cli" "$place/"
install -d -o "$user" -g "$user" -m 700 "$place/home"
total=0
for program in files_tests jobs_tests cli_tests; do
  out="$place/$program.out"
  if ! (cd "$place/home" && setpriv --reuid="$user" --regid="$user" --init-groups \
        env -i HOME="$place/home" PATH=/usr/bin:/bin LANG=C.UTF-8 ZANFO_CLI="$place/zanfo-cli" \
        "$place/$program" --gtest_shuffle) >"$out" 2>&1; then
    grep -E '^\[  FAILED  \]|Failure' -A8 "$out" | head -80
    echo "$program fails as user $user"
    exit 1
  fi
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$out")
  total=$((total + ran))
  echo "$program as $user: $ran tests"
  # Each skipped test, with the reason it gave (the line before).
  awk '/^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print "  skipped: " $4 ": " last } { last = $0 }' "$out"
  # And the cases of a table that a test passed over, each with its reason.
  grep '^skipped: ' "$out" | sort -u | sed 's/^/  case /' || true
done
echo "100% tests passed, 0 tests failed out of $total" >>"$log"
