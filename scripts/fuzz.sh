#!/usr/bin/env bash
# Builds the libFuzzer targets over the decoders, the legacy format's and the
# modern one's, and over the password strength estimate, and runs each for N
# seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fsanitize-coverage-ignorelist=$PWD/fuzz/coverage-ignore.txt" \
  -DZANFO_FUZZ=ON -DZANFO_GUI=OFF -DZANFO_TESTS=OFF >/dev/null
cmake --build build-fuzz --target decode_fuzz age_fuzz strength_fuzz
mkdir -p build-fuzz/corpus build-fuzz/age-corpus build-fuzz/strength-corpus
build-fuzz/fuzz/decode_fuzz build-fuzz/corpus fuzz/seeds -max_total_time="$seconds" -max_len=20000 \
  -print_final_stats=1 2>&1 | tail -n 12
build-fuzz/fuzz/age_fuzz build-fuzz/age-corpus fuzz/age-seeds -max_total_time="$seconds" -max_len=200000 \
  -print_final_stats=1 2>&1 | tail -n 12
build-fuzz/fuzz/strength_fuzz build-fuzz/strength-corpus -max_total_time="$seconds" -max_len=255 \
  -print_final_stats=1 2>&1 | tail -n 12
