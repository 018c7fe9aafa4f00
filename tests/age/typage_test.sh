#!/usr/bin/env bash
# Runs typage_test.mjs against zanfo-cli with the format author's TypeScript
# implementation of age (age-encryption on npm), installed once into a cache
# outside the tree. Exits 77 (skipped) where node or npm is missing, the
# package cannot be fetched, or this node cannot run it.
# Usage: typage_test.sh ZANFO_CLI
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache="${ZANFO_TYPAGE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zanfo/typage-0.3.1}"
command -v node >/dev/null && command -v npm >/dev/null || { echo "no node and npm here: skipped"; exit 77; }
if [ ! -d "$cache/node_modules/age-encryption" ]; then
  mkdir -p "$cache"
  npm install --no-audit --no-fund --prefix "$cache" age-encryption@0.3.1 >/dev/null 2>&1 ||
    { echo "age-encryption could not be installed from npm: skipped"; exit 77; }
fi
# The script beside the package, where node looks for it.
cp "$here/typage_test.mjs" "$cache/typage_test.mjs"
(cd "$cache" && node --input-type=module -e \
  'await import("age-encryption");') >/dev/null 2>&1 ||
  { echo "this node ($(node --version)) cannot run age-encryption: skipped"; exit 77; }
exec node "$cache/typage_test.mjs" "$1"
