#!/usr/bin/env bash
# Renders the window's tabs and dialogs in the three languages, light and dark,
# at 1x and 2x, to PNG under xvfb-run.
# Usage: scripts/screenshots.sh [folder]   (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
mkdir -p "$out"
cmake --build build --target render_window >/dev/null
for theme in "" --dark; do
  xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" build/app/render_window "$out" "${theme:---light}" ""
  QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2400x1800x24 -dpi 96" build/app/render_window "$out" "${theme:---light}" "@2x"
done
ls "$out" | wc -l
