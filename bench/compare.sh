#!/usr/bin/env bash
# zanfo-cli against openssl enc -bf-cbc on the same files, in one run on this
# machine, with 1 and 2 worker threads (-T): one large file each way, the
# kernels alone over the same bytes, a batch of 200 small files and 4 large
# ones, and the peak resident memory. Medians of five runs; page cache warm.
# Usage: bench/compare.sh [MiB] [folder]   (default 256 MiB in a fresh folder under /dev/shm)
set -euo pipefail
cd "$(dirname "$0")/.."
mib="${1:-256}"
dir="$(mktemp -d "${2:-/dev/shm}/zanfo-bench-XXXXXX")"
trap 'rm -rf "$dir"' EXIT

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANFO_BENCH=ON -DZANFO_TESTS=OFF -DZANFO_GUI=ON >/dev/null
cmake --build build-bench >/dev/null
cli=build-bench/cli/zanfo-cli

head -c "$((mib << 20))" /dev/urandom >"$dir/plain"
cat "$dir/plain" >/dev/null   # page cache warm
echo pw >"$dir/pw"
chmod 600 "$dir/pw"
ossl=(openssl enc -provider legacy -provider default -bf-cbc -nopad
      -K 000102030405060708090a0b0c0d0e0f -iv 0001020304050607)

# Median of five wall-clock runs, in seconds.
median() {
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
  done | sort -n | sed -n 3p
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }
mbps() { echo "scale=1; $2 * 1.048576 / $1" | bc -l; }
row() { printf '%-36s %7.3f s %8s MB/s\n' "$1" "$2" "$(mbps "$2" "$3")"; }

"$cli" codify --password-file "$dir/pw" --force "$dir/plain" -o "$dir/z.xxx"
oc=$(median "${ossl[@]}" -e -in "$dir/plain" -out "$dir/o.enc")
od=$(median "${ossl[@]}" -d -in "$dir/o.enc" -out "$dir/o.out")
for t in 1 2; do
  declare "zc$t=$(median "$cli" codify -T$t --password-file "$dir/pw" --force "$dir/plain" -o "$dir/z.xxx")"
  declare "zd$t=$(median "$cli" decodify -T$t --password-file "$dir/pw" --force "$dir/z.xxx" -o "$dir/z.out")"
  cmp "$dir/plain" "$dir/z.out"
done

# Google Benchmark prints bytes_per_second=NNN.NM/s, in MiB/s.
kernel() {
  build-bench/bench/zanfo_bench --benchmark_filter="^$1\$" --benchmark_min_time=2 2>/dev/null \
    | sed -n "s/^$1.*bytes_per_second=\([0-9.]*\)M\/s.*/\1/p"
}
enc_kernel=$(kernel EncryptCBC)
dec_kernel=$(kernel DecryptCBC)
enc_kernel_s=$(echo "$mib / $enc_kernel" | bc -l)
speed=$(openssl speed -provider legacy -provider default -evp bf-cbc -decrypt -bytes 8192 -seconds 3 2>/dev/null \
        | awk '/^BF-CBC|^bf-cbc/ {print $NF}' | tr -d k)

echo "file: $mib MiB in $dir ($(df -T "$dir" | awk 'NR==2 {print $2}')), $(nproc) processors"
row "openssl enc -bf-cbc -e" "$oc" "$mib"
row "zanfo-cli codify -T1" "$zc1" "$mib"
row "zanfo-cli codify -T2" "$zc2" "$mib"
row "EncryptCBC kernel alone, same bytes" "$enc_kernel_s" "$mib"
row "openssl enc -bf-cbc -d" "$od" "$mib"
row "zanfo-cli decodify -T1" "$zd1" "$mib"
row "zanfo-cli decodify -T2" "$zd2" "$mib"
echo "codify -T1 / openssl -e:     $(ratio "$oc" "$zc1") x"
echo "codify -T2 / openssl -e:     $(ratio "$oc" "$zc2") x"
echo "codify -T2 over the kernel:  $(echo "scale=4; t = ($zc2 / $enc_kernel_s - 1) * 100; scale=1; t / 1" | bc -l) %"
echo "decodify -T1 / openssl -d:   $(ratio "$od" "$zd1") x"
echo "decodify -T2 / openssl -d:   $(ratio "$od" "$zd2") x"
echo "DecryptCBC kernel: $(echo "scale=1; $dec_kernel * 1.048576" | bc -l) MB/s;" \
     "openssl speed -evp bf-cbc -decrypt (8 KiB): $(echo "scale=1; $speed / 1000" | bc -l) MB/s"

# 200 small files (1 to 64 KiB) and 4 large ones in one call.
mkdir "$dir/batch"
for i in $(seq 200); do head -c "$(( (RANDOM % 64 + 1) * 1024 ))" /dev/urandom >"$dir/batch/small$i"; done
for i in 1 2 3 4; do head -c "$(( (mib / 4) << 20 ))" /dev/urandom >"$dir/batch/large$i"; done
batch=("$dir"/batch/*[0-9])
"$cli" codify --password-file "$dir/pw" --force "${batch[@]}"
for t in 1 2; do
  declare "bc$t=$(median "$cli" codify -T$t --password-file "$dir/pw" --force "${batch[@]}")"
  declare "bd$t=$(median "$cli" decodify -T$t --password-file "$dir/pw" --force "${batch[@]/%/.xxx}")"
done
echo "200 small + 4 x $((mib / 4)) MiB, codify:   -T1 $bc1 s, -T2 $bc2 s: $(ratio "$bc1" "$bc2") x"
echo "200 small + 4 x $((mib / 4)) MiB, decodify: -T1 $bd1 s, -T2 $bd2 s: $(ratio "$bd1" "$bd2") x"

# Peak resident memory for a 1 GiB file, each way, with 1 and 2 workers.
rm -rf "$dir/batch" "$dir/o.enc" "$dir/o.out" "$dir/z.out"
head -c 1G /dev/urandom >"$dir/big"
for t in 1 2; do
  /usr/bin/time -f "%M" -o "$dir/rss" "$cli" codify -T$t --password-file "$dir/pw" --force "$dir/big"
  enc_rss=$(cat "$dir/rss")
  /usr/bin/time -f "%M" -o "$dir/rss" "$cli" decodify -T$t --password-file "$dir/pw" --force "$dir/big.xxx" -o "$dir/big.out"
  echo "peak resident memory, 1 GiB, -T$t: codify $((enc_rss / 1024)) MiB, decodify $(( $(cat "$dir/rss") / 1024 )) MiB"
done
