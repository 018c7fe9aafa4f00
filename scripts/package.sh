#!/usr/bin/env bash
# Sets up what making the Debian package takes (what the window needs, and
# dpkg's tools), builds Zanfo without its tests into build/, and writes the
# package: build/package/zanfo_VERSION_ARCH.deb.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh" --package
cd "$here/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_TESTS=OFF >/dev/null
cmake --build build
cd build
cpack -G DEB
