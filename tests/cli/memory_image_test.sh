#!/usr/bin/env bash
# A memory image of zanfo-cli taken as it exits (gdb's gcore) holds neither the
# password nor the key block derived from it, after codify and after decodify,
# on one thread and spread over several (whose stacks outlive them).
set -euo pipefail
cli=$1
command -v gdb >/dev/null || { echo "gdb is missing"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c 300000 /dev/urandom >"$dir/plain"
head -c 3300000 /dev/urandom >"$dir/large"
printf '%s\n' 'Memory-Test-Señal-7391' >"$dir/pw"

image() {  # image NAME ARGS...: runs zanfo-cli ARGS under gdb and writes NAME at exit()
  local name=$1
  shift
  gdb -q -batch -nx -ex 'set pagination off' -ex 'set breakpoint pending on' -ex 'break exit' \
    -ex "set args $* < $dir/pw > /dev/null" -ex run -ex "gcore $dir/$name" -ex kill "$cli" >"$dir/gdb.log" 2>&1 || true
  [ -s "$dir/$name" ] || { cat "$dir/gdb.log"; echo "no memory image was written"; exit 1; }
}
image codify.core codify "$dir/plain" -o "$dir/plain.xxx" --password-stdin --force
cmp -s <(head -c 32 "$dir/plain.xxx") /dev/null && { echo "codify wrote nothing"; exit 1; }
image decodify.core decodify "$dir/plain.xxx" -o "$dir/back" --password-stdin --force
cmp "$dir/plain" "$dir/back"
image codify-threads.core codify -T3 "$dir/large" -o "$dir/large.xxx" --password-stdin --force
image decodify-threads.core decodify -T3 "$dir/large.xxx" -o "$dir/back" --password-stdin --force
cmp "$dir/large" "$dir/back"

python3 - "$dir" <<'PY'
import hashlib, sys
d = sys.argv[1]
word = open(f"{d}/pw", encoding="utf-8").read().rstrip("\n")
secrets = {
    "password (UTF-8)": word.encode("utf-8"),
    "password (Windows-1252)": word.encode("cp1252"),
    "key block": hashlib.sha1(word.encode("cp1252")).digest() + b"\xff" * 12,
    "password digest": hashlib.sha1(word.encode("cp1252")).digest(),
}
bad = 0
for core in ("codify.core", "decodify.core", "codify-threads.core", "decodify-threads.core"):
    image = open(f"{d}/{core}", "rb").read()
    for what, value in secrets.items():
        if value in image:
            print(f"{core}: the {what} is in memory at exit")
            bad += 1
print("memory images clean" if not bad else f"{bad} secrets found")
sys.exit(1 if bad else 0)
PY
