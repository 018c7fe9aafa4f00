#!/usr/bin/env bash
# Runs a Windows program under Wine, in the Wine prefix of the Windows build
# (never the user's ~/.wine). CTest uses it for every Windows test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${ZANFO_WINEPREFIX:-$here/../build-windows/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d"  # nothing mirrored into the user's ~/.local
exec wine "$@"
