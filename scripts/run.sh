#!/usr/bin/env bash
# Sets up a fresh machine, builds the window (and only it) and starts it.
# Arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh" --window
cd "$here/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_TESTS=OFF >/dev/null
cmake --build build --target zanfo
exec build/app/zanfo "$@"
