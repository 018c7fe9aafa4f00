#!/usr/bin/env bash
# Configures and builds Zanfo into build/ (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_TESTS=ON "$@" >/dev/null
cmake --build build
