#!/usr/bin/env bash
# The guard against a slower Zanfo: the working tree's zanfo-cli and the last
# release's (built from git, the commit named in bench/last-release unless one
# is given), side by side with their peers, in one run on this machine:
#   - many small files: codify -r and decodify -r with 1 and 2 threads, beside
#     ccrypt -e -r and -d -r (3,000 files of 4 to 12 KiB);
#   - a large file in the classic format, beside openssl enc -bf-cbc;
#   - a large file in the modern format, beside age: its payload, so that
#     scrypt's second per file does not hide it. Decodify opens files written
#     at work factor 10 (a millisecond's derivation; both programs take the
#     factor the file names); codify, which always derives at 18, is timed as
#     the large file less a 1-byte one; age's payload through a recipient
#     (age -r, the same stream). With keys, both without scrypt: codify --to
#     beside age -r, decodify --key beside age -d -i.
# Medians of five runs (the small files' in rounds, below); each run writes fresh
# outputs from fresh copies, made outside the timing, with the page cache warm.
# Prints each time and the ratios: over the peer (above 1: Zanfo faster) and
# over the release (above 1: this tree faster). Timings never go into tests.
# Usage: bench/against-release.sh [COMMIT] [FOLDER]   (default: bench/last-release, /dev/shm)
set -euo pipefail
cd "$(dirname "$0")/.."
release="${1:-$(grep -v '^#' bench/last-release | head -1)}"
dir="$(mktemp -d "${2:-/dev/shm}/zanfo-guard-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
for tool in ccrypt openssl age bc python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

echo "== Building this tree's zanfo-cli and the release's ($release)"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_BENCH=ON -DZANFO_TESTS=OFF -DZANFO_GUI=OFF >/dev/null
cmake --build build-bench --target zanfo-cli make_age >/dev/null
# The release's sources in a worktree of their own, kept beside its build so
# that the next run builds nothing again.
src="$PWD/build-release-src"
if [ "$(git -C "$src" rev-parse HEAD 2>/dev/null)" != "$(git rev-parse "$release^{commit}")" ]; then
  git worktree remove --force "$src" 2>/dev/null || rm -rf "$src"
  git worktree prune
  git worktree add --detach -q "$src" "$release"
  rm -rf build-release
fi
cmake -S "$src" -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_TESTS=OFF -DZANFO_GUI=OFF >/dev/null
cmake --build build-release --target zanfo-cli >/dev/null
now="$PWD/build-bench/cli/zanfo-cli"
then_="$PWD/build-release/cli/zanfo-cli"

pass="bench passphrase 2026"
printf '%s\n' "$pass" >"$dir/pw"
chmod 600 "$dir/pw"

# The median of N wall-clock runs of "$@", each after PREPARE, in seconds.
median() {
  local n=$1 prepare=$2
  shift 2
  for ((i = 0; i < n; i++)); do
    $prepare
    sync
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1 </dev/null || { echo "failed: $*" >&2; exit 1; }; t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
  done | sort -n | sed -n "$(((n + 1) / 2))p"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }
row() {  # row NAME SECONDS PEER RELEASE ("-" where the release has no such command)
  local release=-
  [ "$4" = - ] || release=$(ratio "$4" "$2")
  printf '%-44s %8.3f s   peer %5s x   release %5s x\n' "$1" "$2" "$(ratio "$3" "$2")" "$release"
}
nothing() { :; }

# ---- Many small files ----------------------------------------------------------
count=3000
mkdir "$dir/plain"
for ((i = 0; i < count; i++)); do
  mkdir -p "$dir/plain/d$((i % 30))"
  head -c "$((4096 + (i * 7919) % 8193))" /dev/urandom >"$dir/plain/d$((i % 30))/f$i"
done
cp -r "$dir/plain" "$dir/xxx"
"$now" codify -r -q --password-file "$dir/pw" "$dir/xxx"
find "$dir/xxx" -type f ! -name '*.xxx' -delete
cp -r "$dir/plain" "$dir/cpt"
ccrypt -e -r -K pw "$dir/cpt"
plain_copy() { rm -rf "$dir/work"; cp -r "$dir/plain" "$dir/work"; }
xxx_copy() { rm -rf "$dir/work"; cp -r "$dir/xxx" "$dir/work"; }
cpt_copy() { rm -rf "$dir/work"; cp -r "$dir/cpt" "$dir/work"; }

echo "== $count files of 4 to 12 KiB in $dir ($(df -T "$dir" | awk 'NR==2 {print $2}')), $(nproc) processors"
# A shared machine's speed drifts over minutes: the runs go in rounds, each
# round every variant once, so that a drift touches them all alike, and each
# figure is the median of its runs over the rounds.
rounds=5
halves() {  # two -T1 processes at once, one on each half of the folders
  local mode=$1
  "$now" "$mode" -r -T1 --password-file "$dir/pw" "$dir"/work/d{0..14} &
  local first=$!
  "$now" "$mode" -r -T1 --password-file "$dir/pw" "$dir"/work/d{15..29} && wait "$first"
}
variant() {
  case $1 in
  ce) median 1 plain_copy ccrypt -e -r -K pw "$dir/work" ;;
  cd) median 1 cpt_copy ccrypt -d -r -K pw "$dir/work" ;;
  zc[12]) median 1 plain_copy "$now" codify -r -T"${1:2}" --password-file "$dir/pw" "$dir/work" ;;
  rc[12]) median 1 plain_copy "$then_" codify -r -T"${1:2}" --password-file "$dir/pw" "$dir/work" ;;
  zd[12]) median 1 xxx_copy "$now" decodify -r -T"${1:2}" --password-file "$dir/pw" "$dir/work" ;;
  rd[12]) median 1 xxx_copy "$then_" decodify -r -T"${1:2}" --password-file "$dir/pw" "$dir/work" ;;
  hc) median 1 plain_copy halves codify ;;
  hd) median 1 xxx_copy halves decodify ;;
  esac
}
variants=(ce cd zc1 rc1 zd1 rd1 zc2 rc2 zd2 rd2 hc hd)
for ((round = 0; round < rounds; round++)); do
  for v in "${variants[@]}"; do echo "$v $(variant "$v")"; done
done >"$dir/times"
for v in "${variants[@]}"; do
  declare "$v=$(awk -v v="$v" '$1 == v {print $2}' "$dir/times" | sort -n | sed -n "$(((rounds + 1) / 2))p")"
done
for t in 1 2; do
  zc=zc$t rc=rc$t zd=zd$t rd=rd$t
  row "codify -r -T$t (peer: ccrypt -e -r)" "${!zc}" "$ce" "${!rc}"
  row "decodify -r -T$t (peer: ccrypt -d -r)" "${!zd}" "$cd" "${!rd}"
done
echo "   -T2 over -T1: codify $(ratio "$zc1" "$zc2") x, decodify $(ratio "$zd1" "$zd2") x"
# What the machine itself gives for the same work in two: two processes,
# sharing nothing but the kernel. -T2 can come near this, not past it.
echo "   two -T1 processes on the two halves at once (the ceiling): codify $(ratio "$zc1" "$hc") x, decodify $(ratio "$zd1" "$hd") x"
rm -rf "$dir/plain" "$dir/xxx" "$dir/cpt" "$dir/work"

# ---- A large file, classic format ------------------------------------------------
mib=256
head -c "$((mib << 20))" /dev/urandom >"$dir/large"
"$now" codify -q --password-file "$dir/pw" "$dir/large" -o "$dir/large.xxx"
ossl=(openssl enc -provider legacy -provider default -bf-cbc -nopad -K 000102030405060708090a0b0c0d0e0f -iv 0001020304050607)
"${ossl[@]}" -e -in "$dir/large" -out "$dir/large.ossl"
fresh() { rm -f "$dir/out"; }
echo "== $mib MiB, classic format"
oe=$(median 5 fresh "${ossl[@]}" -e -in "$dir/large" -out "$dir/out")
od=$(median 5 fresh "${ossl[@]}" -d -in "$dir/large.ossl" -out "$dir/out")
row "codify (peer: openssl enc -bf-cbc -e)" "$(median 5 fresh "$now" codify --password-file "$dir/pw" "$dir/large" -o "$dir/out")" \
  "$oe" "$(median 5 fresh "$then_" codify --password-file "$dir/pw" "$dir/large" -o "$dir/out")"
row "decodify (peer: openssl enc -bf-cbc -d)" "$(median 5 fresh "$now" decodify --password-file "$dir/pw" "$dir/large.xxx" -o "$dir/out")" \
  "$od" "$(median 5 fresh "$then_" decodify --password-file "$dir/pw" "$dir/large.xxx" -o "$dir/out")"
rm -f "$dir/large.xxx" "$dir/large.ossl" "$dir/out"

# ---- A large file, modern format: its payload ------------------------------------
mib=1024
head -c "$((mib << 20))" /dev/urandom >"$dir/large"
head -c 1 /dev/urandom >"$dir/small"
# age reads its passphrase from a terminal only: it is typed into one.
age_on_terminal() {
  python3 - "$pass" "$@" <<'PY'
import os, pty, select, sys
passphrase, args = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(args[0], args)
seen, answered = b"", 0
while True:
    if select.select([fd], [], [], 1)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
        while seen.lower().count(b"passphrase") > answered:
            os.write(fd, passphrase.encode() + b"\r")
            answered += 1
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
PY
}
build-bench/bench/make_age 10 "$pass" <"$dir/large" >"$dir/large.age10"
payload() {  # payload RUNNER: its time for the large file less its time for the small one
  local small large
  small=$(median 5 fresh "$@" small)
  large=$(median 5 fresh "$@" large)
  echo "$large - $small" | bc -l
}
z_enc() { "$1" codify --format age --password-file "$dir/pw" "$dir/$2" -o "$dir/out"; }
# age's payload is timed through a recipient: the same stream as behind its
# passphrase, without the terminal, whose typing moved age -p's own time by
# more than the payload takes.
age-keygen -o "$dir/key" 2>/dev/null
to=$(age-keygen -y "$dir/key")
a_enc() { age -r "$to" -o "$dir/out" "$dir/$1"; }
zk_enc() { "$1" codify --format age --to "$to" "$dir/$2" -o "$dir/out"; }
age -r "$to" -o "$dir/large.key.age" "$dir/large"
echo "== $mib MiB, modern format: the payload, $(age --version 2>/dev/null || echo age)"
row "codify --format age (peer: age -r's payload)" "$(payload z_enc "$now")" "$(payload a_enc)" "$(payload z_enc "$then_")"
row "codify --to (peer: age -r)" "$(payload zk_enc "$now")" "$(payload a_enc)" -
row "decodify, work factor 10 (peer: age -d)" \
  "$(median 5 fresh "$now" decodify --password-file "$dir/pw" "$dir/large.age10" -o "$dir/out")" \
  "$(median 5 fresh age_on_terminal age -d -o "$dir/out" "$dir/large.age10")" \
  "$(median 5 fresh "$then_" decodify --password-file "$dir/pw" "$dir/large.age10" -o "$dir/out")"
row "decodify --key (peer: age -d -i)" \
  "$(median 5 fresh "$now" decodify --key "$dir/key" "$dir/large.key.age" -o "$dir/out")" \
  "$(median 5 fresh age -d -i "$dir/key" -o "$dir/out" "$dir/large.key.age")" -
rm -f "$dir/large.key.age"
rm -f "$dir/out"
"$now" codify -q --format age --password-file "$dir/pw" "$dir/large" -o "$dir/large.age"
printf 'peak resident memory, decodify of %d MiB: %s KiB\n' "$mib" \
  "$(/usr/bin/time -f %M "$now" decodify --password-file "$dir/pw" "$dir/large.age" -o "$dir/out" 2>&1 >/dev/null | tail -1)"
