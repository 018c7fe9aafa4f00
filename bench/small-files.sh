#!/usr/bin/env bash
# zanfo-cli against ccrypt on a tree of many small files, in one run on this
# machine: codify -r and decodify -r with 1 and 2 threads (-T) beside
# ccrypt -e -r and -d -r over copies of the same tree. Medians of nine runs
# (a shared machine's figures wander from run to run);
# each run starts from a fresh copy (made outside the timing), page cache warm.
# Usage: [ZANFO_CLI=path] bench/small-files.sh [files] [folder]   (default 3000
# files of 4 to 12 KiB in a fresh folder under /dev/shm)
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-3000}"
dir="$(mktemp -d "${2:-/dev/shm}/zanfo-small-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
command -v ccrypt >/dev/null || { echo "ccrypt is missing (scripts/setup.sh installs it)"; exit 1; }

# ZANFO_CLI names another build's zanfo-cli to time (an earlier release, say).
cli="${ZANFO_CLI:-build-bench/cli/zanfo-cli}"
if [ -z "${ZANFO_CLI:-}" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_BENCH=ON -DZANFO_TESTS=OFF -DZANFO_GUI=ON >/dev/null
  cmake --build build-bench >/dev/null
fi

# The tree: 30 folders, sizes spread evenly over 4 to 12 KiB.
mkdir "$dir/plain"
for ((i = 0; i < count; i++)); do
  folder="$dir/plain/d$((i % 30))"
  mkdir -p "$folder"
  head -c "$((4096 + (i * 7919) % 8193))" /dev/urandom >"$folder/f$i"
done
echo pw >"$dir/pw"
chmod 600 "$dir/pw"

# The protected trees, each program's own.
cp -r "$dir/plain" "$dir/xxx"
"$cli" codify -r -q --password-file "$dir/pw" "$dir/xxx"
find "$dir/xxx" -type f ! -name '*.xxx' -delete
cp -r "$dir/plain" "$dir/cpt"
ccrypt -e -r -K pw "$dir/cpt"

# Median of nine wall-clock runs of "$@", each after `prepare`, in seconds.
median() {
  local prepare=$1
  shift
  for _ in 1 2 3 4 5 6 7 8 9; do
    rm -rf "$dir/work"
    $prepare
    # The copy and the removal before it leave the kernel work to finish
    # (freeing pages and names) that would take a processor from a run.
    sync
    sleep 1
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
  done | sort -n | sed -n 5p
}
plain_copy() { cp -r "$dir/plain" "$dir/work"; }
xxx_copy() { cp -r "$dir/xxx" "$dir/work"; }
cpt_copy() { cp -r "$dir/cpt" "$dir/work"; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }
row() { printf '%-34s %7.3f s %8.0f files/s\n' "$1" "$2" "$(echo "$count / $2" | bc -l)"; }

ce=$(median plain_copy ccrypt -e -r -K pw "$dir/work")
cd_=$(median cpt_copy ccrypt -d -r -K pw "$dir/work")
for t in 1 2; do
  declare "zc$t=$(median plain_copy "$cli" codify -r -T$t --password-file "$dir/pw" "$dir/work")"
  declare "zd$t=$(median xxx_copy "$cli" decodify -r -T$t --password-file "$dir/pw" "$dir/work")"
done
# The last decodify gave every file back.
diff -r <(cd "$dir/plain" && find . -type f -exec sha1sum {} + | sort) \
        <(cd "$dir/work" && find . -type f ! -name '*.xxx' -exec sha1sum {} + | sort) >/dev/null

echo "$count files of 4 to 12 KiB in $dir ($(df -T "$dir" | awk 'NR==2 {print $2}')), $(nproc) processors"
row "ccrypt -e -r" "$ce"
row "zanfo-cli codify -r -T1" "$zc1"
row "zanfo-cli codify -r -T2" "$zc2"
row "ccrypt -d -r" "$cd_"
row "zanfo-cli decodify -r -T1" "$zd1"
row "zanfo-cli decodify -r -T2" "$zd2"
echo "codify -T1 / ccrypt -e:   $(ratio "$ce" "$zc1") x"
echo "codify -T2 / -T1:         $(ratio "$zc1" "$zc2") x"
echo "decodify -T1 / ccrypt -d: $(ratio "$cd_" "$zd1") x"
echo "decodify -T2 / -T1:       $(ratio "$zd1" "$zd2") x"
