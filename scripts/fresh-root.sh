#!/usr/bin/env bash
# The first minutes of a newcomer, on a machine that has nothing yet: makes a
# fresh Debian root (debootstrap, minbase, with git, ca-certificates and sudo
# and nothing else), clones this repository into it and runs one of the
# README's commands there, as root.
#
#   scripts/fresh-root.sh [--release bookworm|trixie] [--sources one-line|deb822]
#                         [--root DIR] [--keep] [--] [COMMAND...]
#
# COMMAND is run in the clone (default: ./scripts/test.sh). The root is made
# in DIR (default: /var/tmp/zanfo-fresh-RELEASE-SOURCES), made anew each run
# unless --keep is given and it exists (then its clone is brought to HEAD and
# what it built is kept). It needs root (debootstrap and chroot) and the
# network; the clone is of this repository's committed HEAD.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"

release=trixie sources=deb822 root="" keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --release) release="$2"; shift 2 ;;
    --sources) sources="$2"; shift 2 ;;
    --root) root="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fresh-root: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- ./scripts/test.sh
case "$release" in bookworm|trixie) ;; *) echo "fresh-root: the release is bookworm or trixie, not $release" >&2; exit 2 ;; esac
case "$sources" in one-line|deb822) ;; *) echo "fresh-root: the sources are one-line or deb822, not $sources" >&2; exit 2 ;; esac
root="${root:-/var/tmp/zanfo-fresh-$release-$sources}"
mirror="${ZANFO_MIRROR:-http://deb.debian.org/debian}"

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root: debootstrap and chroot need root; run it as root or with sudo" >&2
  exit 1
fi
for tool in debootstrap chroot git mount; do
  command -v "$tool" >/dev/null || { echo "fresh-root: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done

mounted=()
unmount() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[i]}" 2>/dev/null || true; done
}
trap unmount EXIT

if [ "$keep" -eq 0 ] || [ ! -x "$root/bin/bash" ]; then
  if [ -e "$root" ]; then
    # Nothing of a root made earlier may be mounted still when it goes.
    if grep -q " $root/" /proc/mounts; then
      echo "fresh-root: something is still mounted below $root; unmount it first" >&2
      exit 1
    fi
    rm -rf --one-file-system "$root"
  fi
  echo "== A fresh Debian $release root in $root (debootstrap, minbase)"
  debootstrap --variant=minbase --include=git,ca-certificates,sudo "$release" "$root" "$mirror" \
    >"$root.debootstrap.log" 2>&1 || {
    echo "fresh-root: debootstrap failed; the end of its log ($root.debootstrap.log):" >&2
    tail -n 20 "$root.debootstrap.log" >&2
    exit 1
  }
  # The apt sources, as the installer (one line) or today's tools (deb822) write them.
  security="${mirror%/debian}/debian-security"
  rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
  if [ "$sources" = one-line ]; then
    cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
EOF
  else
    cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo "zanfo-fresh" >"$root/etc/hostname"
  rm -rf "$root/root/zanfo"
  git clone -q "$repo" "$root/root/zanfo"
else
  # A kept root: its clone brought to this repository's HEAD, what it built kept.
  git -C "$root/root/zanfo" fetch -q "$repo" HEAD
  git -C "$root/root/zanfo" reset -q --hard FETCH_HEAD
fi

# The system's own file systems, seen but not shared back (rslave): nothing
# mounted or unmounted inside reaches the machine.
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
for fs in sys dev; do
  mount --rbind "/$fs" "$root/$fs"
  mount --make-rslave "$root/$fs"
  mounted+=("$root/$fs")
done
mount -t tmpfs tmpfs "$root/tmp"
mounted+=("$root/tmp")

echo "== In the fresh $release root ($sources sources): $*"
start=$(date +%s)
status=0
chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  CI="${CI:-}" \
  bash -c 'cd /root/zanfo && "$@"' fresh-root "$@" || status=$?
echo "== $* ended with status $status after $(($(date +%s) - start)) s in the fresh $release root"
exit "$status"
