#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test Zanfo;
# with --window, only what building and running the window takes; with
# --package, that and what making the Debian package takes.
set -euo pipefail

window=(
  cmake ninja-build g++ pkg-config                 # the build
  qt6-base-dev libgl-dev fonts-liberation2         # the window, the fonts it asks for
  qt6-translations-l10n                            # Qt's own texts (OK, Cancel, file dialogs) in Spanish and Portuguese
  libacl1-dev libsodium-dev libssl-dev            # ACLs kept on replace; the modern format (its cipher on libcrypto)
)
packages=(
  "${window[@]}"
  clang libclang-rt-dev                            # sanitizer and fuzzer runtimes (the release's clang's own)
  libgtest-dev libbenchmark-dev                    # tests and benchmarks
  xvfb xauth                                       # a display for screenshots
  openssl ccrypt desktop-file-utils dpkg-dev file  # benchmarks, desktop entry check, packaging
  libxml2-utils shared-mime-info groff-base bc
  time                                             # peak resident memory of a run
  acl attr gdb                                     # the ACL and xattr tools; memory images
  e2fsprogs mount                                  # ext4 file systems of the tests' own (inode numbers, whole seconds)
  zlib1g-dev age                                   # the modern format's compressed test vectors, the age command
  python3-pyatspi at-spi2-core dbus x11-utils      # the accessibility tree read as a screen reader does; window titles
  xdotool                                          # keys typed into the real window, as a user types them
  openbox                                          # a window manager the keyboard tests run under
  python3-nautilus gir1.2-nautilus-4.0 nautilus    # the GNOME Files extension: its typelib, and the real thing
  gir1.2-gtk-4.0                                   # the message box the extension shows when zanfo cannot start
  nemo thunar dolphin                              # the other file managers whose menus Zanfo joins, run for real
  appstream lintian                                # the metainfo file and the Debian package checked
  g++-mingw-w64-x86-64-posix wine wine64 nsis      # the Windows build, its tests under Wine, its installer
  autoconf automake libtool dpkg-dev               # libsodium built for Windows from its Debian source
  libz-mingw-w64-dev                               # the compressed age test vectors in the Windows build
  python3-pefile                                   # the version records of the Windows programs read back
  x11-apps netpbm                                  # screenshots of the Windows window under Wine (xwd, to PNG)
  wamerican wbritish wspanish wportuguese          # the dictionaries tools/make_word_table.py makes the strength tables of
  wamerican-huge wbrazilian                        # words of no compiled list, for bench/strength_corpus.py
  locales libc-l10n                                # Spanish and Portuguese locales: the system's error texts in them
)

# node and npm for the tests with age's TypeScript implementation, where none
# is installed already (one from elsewhere brings npm with it).
command -v npm >/dev/null || packages+=(nodejs npm)

[ "${1:-}" = --window ] && packages=("${window[@]}")
[ "${1:-}" = --package ] && packages=("${window[@]}" dpkg-dev file)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq || { echo "setup: apt-get update failed: the package lists could not be read (see above)"; exit 1; }
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    # Say which of them this release does not offer, rather than apt's first complaint alone.
    unknown=()
    for p in "${missing[@]}"; do apt-cache show "$p" >/dev/null 2>&1 || unknown+=("$p"); done
    echo "setup: the packages could not be installed.${unknown[*]:+ This release offers none named ${unknown[*]}.}"
    exit 1
  fi
fi

# The locales the tests speak to zanfo-cli in, so that the system's own error
# texts come in their language.
if [ "${1:-}" != --window ]; then
  for l in es_ES pt_BR; do
    if ! locale -a 2>/dev/null | grep -qx "$l.utf8"; then
      sudo=""
      [ "$(id -u)" -eq 0 ] || sudo="sudo"
      $sudo localedef -i "$l" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l.UTF-8"
    fi
  done
fi
