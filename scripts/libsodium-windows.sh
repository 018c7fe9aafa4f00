#!/usr/bin/env bash
# libsodium for the Windows build: Debian's own source package, built once
# with the mingw-w64 toolchain the rest of the Windows build uses, and kept in
# build-windows/libsodium (a static library and its headers). The source is
# fetched through a private apt list of the machine's own archive with its
# deb-src entries, so the system's apt sources are not touched and no root is
# needed. Prints the folder it installed into.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../build-windows/libsodium"
prefix="$root/install"
if [ -f "$prefix/lib/libsodium.a" ]; then echo "$prefix"; exit 0; fi

work="$root/work"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc"
# The machine's archive (deb822 or one-line sources), its entries turned into deb-src.
# (A machine may have either kind or both; one it lacks is no error.)
{
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true
} | sed 's/^Types:.*/Types: deb-src/' >"$work/etc/sources.sources"
grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  sed 's/^deb /deb-src /' >"$work/etc/sources.list" || true
apt=(-o "Dir::Etc::SourceList=$work/etc/sources.list" -o "Dir::Etc::SourceParts=-"
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1")
if [ -s "$work/etc/sources.sources" ]; then
  mkdir -p "$work/etc/parts"
  mv "$work/etc/sources.sources" "$work/etc/parts/debian.sources"
  apt=(-o "Dir::Etc::SourceList=$work/etc/sources.list" -o "Dir::Etc::SourceParts=$work/etc/parts"
       -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1")
fi
echo "== libsodium for Windows: its Debian source package" >&2
apt-get "${apt[@]}" -qq update >&2
# (apt warns that it fetches as this user rather than _apt: the folder is ours.)
(cd "$work" && apt-get "${apt[@]}" -qq source --download-only libsodium 2>&1 | grep -v "unsandboxed" >&2 || true)
(cd "$work" && dpkg-source -x --no-check ./libsodium_*.dsc src >/dev/null)

echo "== libsodium for Windows: built with mingw-w64" >&2
cd "$work/src"
autoreconf -fi >"$work/autoreconf.log" 2>&1 || { tail -30 "$work/autoreconf.log" >&2; exit 1; }
# Position-independent, static, with the processor-specific code libsodium
# picks at run time (as Debian's own build does).
./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static \
  CC=x86_64-w64-mingw32-gcc-posix CFLAGS="-O2" >"$work/configure.log" 2>&1 ||
  { tail -30 "$work/configure.log" >&2; exit 1; }
make -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
make install >"$work/install.log" 2>&1
rm -rf "$work"
echo "$prefix"
