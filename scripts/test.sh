#!/usr/bin/env bash
# Sets up a fresh machine, builds Zanfo and runs every test: the suite as
# shipped, the safety tests again as an ordinary user, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded parts' tests
# under ThreadSanitizer, the Windows build's tests under Wine with its
# installer, the Debian package (in CI, or with ZANFO_PACKAGE_TEST=1), and the
# fuzz target for a short while.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here/.."
"$here/setup.sh"

log="$(mktemp)"
trap 'rm -f "$log" "$log.windows"' EXIT

echo "== Release build and tests"
# The benchmarks are built too (not run), so that they keep up with the code.
"$here/build.sh" -DZANFO_BENCH=ON
ctest --test-dir build --output-on-failure -j2 | tee -a "$log"

# CTest runs each test in a process of its own; every program must also pass
# whole, in a shuffled order, three times over, with nothing carried between tests.
echo "== Each test program whole, shuffled and repeated"
whole=$(mktemp)
for program in build/tests/*/*_tests; do
  QT_QPA_PLATFORM=offscreen "$program" --gtest_shuffle --gtest_repeat=3 --gtest_brief=1 >"$whole" 2>&1 ||
    { cat "$whole"; echo "$program fails when run whole and shuffled"; exit 1; }
  echo "$program: passed"
done
rm -f "$whole"

echo "== The file layer's, the jobs' and zanfo-cli's tests as an ordinary user (when run as root)"
"$here/user-tests.sh" build "$log"

echo "== Tests under ASan and UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZANFO_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 | tee -a "$log"

# The runs that spread over threads live in the codec, in zanfo-cli and in the
# windows' strength meter; their tests carry the label "threads".
echo "== The format's, the file layer's, the jobs', zanfo-cli's and the strength tests under TSan"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZANFO_SANITIZE=thread >/dev/null
cmake --build build-tsan --target format_tests age_tests files_tests jobs_tests cli_tests strength_tests zanfo-cli
# Ctrl-C typed at the terminal prompt involves no thread, and ThreadSanitizer's
# deferred signal delivery loses about one such Ctrl-C in thirty (the process
# then waits at the prompt, with the signal gone): that test stays out of this run.
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -L threads -E 'CtrlCAtThePrompt' --output-on-failure -j2 |
  tee -a "$log"

echo "== The Windows build and its tests under Wine"
ZANFO_TEST_LOG="$log.windows" "$here/windows.sh"
cat "$log.windows" >>"$log"

# Installing the package changes the machine: CI does it, a developer asks for it.
if [ "${CI:-}" = "true" ] || [ "${ZANFO_PACKAGE_TEST:-}" = "1" ]; then
  echo "== The Debian package"
  "$here/package-test.sh"
fi

echo "== Fuzzing the decoder for ${ZANFO_FUZZ_SECONDS:=30} s"
"$here/fuzz.sh" "$ZANFO_FUZZ_SECONDS"

# One closing line for both runs (a failure above has already stopped the script).
awk '/tests passed, [0-9]+ tests failed out of/ {total += $NF; failed += $4}
     END {printf "%d passed, %d failed\n", total - failed, failed}' "$log"
