#!/usr/bin/env bash
# zanfo-cli's peak resident memory stays under 16 MiB whatever the number of
# threads asked for: many files at once, and one file spread over many threads.
# GNU time measures it: a small process that starts zanfo-cli, so that the peak
# is zanfo-cli's own and not the memory of whatever started it.
set -euo pipefail
cli=$1
[ -x /usr/bin/time ] || { echo "GNU time is missing"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in $(seq 12); do head -c 2M /dev/urandom >"$dir/f$i"; done
head -c 24M /dev/urandom >"$dir/big"
printf 'pw\n' >"$dir/pw"
chmod 600 "$dir/pw"
many=("$dir"/f?  "$dir"/f??)

bad=0
peak() {  # peak WHAT ARGS...: runs zanfo-cli ARGS and checks its peak
  local what=$1
  shift
  /usr/bin/time -f %M -o "$dir/kib" "$cli" "$@" --password-file "$dir/pw" --force -q || { echo "$what: failed"; bad=1; }
  local kib
  kib=$(tail -n 1 "$dir/kib")
  echo "$what: $((kib / 1024)) MiB"
  [ "$kib" -lt $((16 * 1024)) ] || { echo "$what: at or over 16 MiB"; bad=1; }
}
peak "codify, 12 files, -T12" codify -T12 "${many[@]}"
peak "decodify, 12 files, -T12" decodify -T12 "${many[@]/%/.xxx}"
peak "codify, one file, -T16" codify -T16 "$dir/big"
peak "decodify, one file, -T16" decodify -T16 "$dir/big.xxx" -o "$dir/back"
cmp "$dir/big" "$dir/back" || bad=1
exit "$bad"
