#!/usr/bin/env bash
# A memory image of zanfo-cli taken as it exits (gdb's gcore) holds neither the
# password nor the key block derived from it, after codify and after decodify,
# on one thread and spread over several (whose stacks outlive them); nor, after
# three files restored one after the other, the plain text of any of them (the
# buffers that held it are wiped, not only freed).
set -euo pipefail
# The whole memory in the images: secret storage too, which is otherwise
# left out of dumps (and the process undumpable).
export ZANFO_CORE_DUMPS=1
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
# Three large files and three small ones (which pass through the output's
# own buffer, and through buffers kept from one file to the next).
for n in 1 2 3; do
  head -c 1500000 /dev/urandom >"$dir/three$n"
  head -c 20000 /dev/urandom >"$dir/small$n"
  "$cli" codify "$dir/three$n" "$dir/small$n" --password-stdin --force <"$dir/pw" 2>/dev/null
done
image three.core decodify -T1 "$dir/three1.xxx" "$dir/small1.xxx" "$dir/three2.xxx" "$dir/small2.xxx" \
  "$dir/three3.xxx" "$dir/small3.xxx" --password-stdin --force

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
for core in ("codify.core", "decodify.core", "codify-threads.core", "decodify-threads.core", "three.core"):
    image = open(f"{d}/{core}", "rb").read()
    for what, value in secrets.items():
        if value in image:
            print(f"{core}: the {what} is in memory at exit")
            bad += 1
# Plain text: a 32-byte piece every 4 KiB of each restored file.
image = open(f"{d}/three.core", "rb").read()
for name in ("three1", "three2", "three3", "small1", "small2", "small3"):
    plain = open(f"{d}/{name}", "rb").read()
    found = sum(plain[at:at + 32] in image for at in range(0, len(plain) - 32, 4096))
    if found:
        print(f"three.core: {found} pieces of {name}'s plain text are in memory at exit")
        bad += 1
print("memory images clean" if not bad else f"{bad} secrets found")
sys.exit(1 if bad else 0)
PY
