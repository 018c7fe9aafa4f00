#!/usr/bin/env bash
# Builds Zanfo for Windows into build-windows/ (mingw-w64), runs the Windows
# tests under Wine, and makes build-windows/Zanfo-<version>-setup.exe (NSIS)
# and a zip of the programs. The Wine prefix lives in build-windows/wine,
# never in ~/.wine; one wineserver serves the whole run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here/.."
"$here/setup.sh"

# zanfo-cli for this machine: the bytes the Windows build must write too.
cmake -S . -B build-windows/host -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_GUI=OFF -DZANFO_TESTS=OFF >/dev/null
cmake --build build-windows/host --target zanfo-cli

# libsodium for the modern format, built once from Debian's source package.
sodium="$("$here/libsodium-windows.sh")"
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DZANFO_HOST_CLI="$PWD/build-windows/host/cli/zanfo-cli" -DZANFO_SODIUM_PREFIX="$sodium" >/dev/null
cmake --build build-windows

# No menu entries, icons or file types of the installed programs mirrored into
# the tester's own desktop (Wine's menu builder writes them into ~/.local).
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
# Wine's Recycle Bin is the Linux user's Trash: the tests' goes to a folder of their own.
export XDG_DATA_HOME="$PWD/build-windows/wine-data"
mkdir -p "$XDG_DATA_HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== A Wine prefix for the tests"
  wineboot -i >/dev/null 2>&1
  wineserver -w  # its own wineserver ends before ours starts
fi
trap 'wineserver -k 2>/dev/null || true' EXIT

# One wineserver for the run (each test program would otherwise pay Wine's
# start), and one display for all of it, the window test's included: Wine's
# desktop takes the display of the first program that starts it, and one
# started without a display shows no window for the rest of the session.
echo "== The Windows tests under Wine"
ZANFO_ON_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 || true  # the first start is the slow one
  ctest --test-dir build-windows --output-on-failure -j2' | tee "${ZANFO_TEST_LOG:-/dev/null}"
ls -l build-windows/Zanfo-*-setup.exe build-windows/Zanfo-*-windows.zip
