#!/usr/bin/env bash
# The installed tree (cmake --install into a DESTDIR) holds the programs, the
# compressed manual pages, the copyright and, with the window, its desktop
# entry, icons, MIME type and AppStream metainfo; and they are valid.
# Usage: install_test.sh BUILD_DIR [gui|cli]
set -euo pipefail
build="$1"
kind="${2:-gui}"
dest="$(mktemp -d)"
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
share="$dest/usr/share"
pages=(zanfo-cli)
files=("$dest/usr/bin/zanfo-cli" "$share/doc/zanfo/copyright" "$share/doc/zanfo/changelog.gz")
if [ "$kind" = gui ]; then
  pages+=(zanfo)
  files+=("$dest/usr/bin/zanfo" "$share/applications/zanfo.desktop" "$share/mime/packages/zanfo.xml"
          "$share/metainfo/example.tarvi.Zanfo.metainfo.xml" "$share/nautilus-python/extensions/zanfo.py"
          "$share/kio/servicemenus/zanfo-protect.desktop" "$share/kio/servicemenus/zanfo-open.desktop"
          "$share/nemo/actions/zanfo-protect.nemo_action" "$share/nemo/actions/zanfo-open.nemo_action")
else
  for f in "$dest/usr/bin/zanfo" "$share/applications" "$share/mime" "$share/icons" "$share/metainfo" \
           "$share/nautilus-python" "$share/kio" "$share/nemo"; do
    [ ! -e "$f" ] || fail "${f#$dest} is installed without the window"
  done
fi
manuals=()
for page in "${pages[@]}"; do
  for language in "" es/ pt_BR/; do manuals+=("$share/man/${language}man1/$page.1.gz"); done
done
files+=("${manuals[@]}")
for f in "${files[@]}"; do
  [ -f "$f" ] || fail "missing ${f#$dest}"
done

# The manual pages, in English, Spanish and Portuguese, are compressed, render
# without warnings, and name the version.
for manual in "${manuals[@]}"; do
  name=${manual#$share/man/}
  gzip -t "$manual" || fail "$name is not gzip"
  warnings=$(zcat "$manual" | groff -k -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$name: $warnings"
  grep -q '^\.TH .*"Zanfo [0-9.]*"' <<<"$(zcat "$manual")" || fail "$name has no version"
done
grep -q "Órdenes de usuario" <<<"$(zcat "$share/man/es/man1/zanfo-cli.1.gz")" || fail "the Spanish page is not Spanish"
grep -q "Comandos de usuário" <<<"$(zcat "$share/man/pt_BR/man1/zanfo-cli.1.gz")" || fail "the Portuguese page is not Portuguese"
grep -q "zanfo-cli codify" <<<"$("$dest/usr/bin/zanfo-cli" --help)" || fail "installed zanfo-cli"

if [ "$kind" = gui ]; then
  for size in 16 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/zanfo.png"
    [ -f "$icon" ] || fail "missing icon ${size}x${size}"
    file "$icon" | grep -q "$size x $size" || fail "icon ${size}x${size} is $(file -b "$icon")"
  done
  # The desktop entry validates, opens protected files with the window and
  # speaks Spanish and Portuguese.
  desktop="$share/applications/zanfo.desktop"
  desktop-file-validate "$desktop" || fail "desktop entry"
  grep -qx 'Exec=zanfo %f' "$desktop" || fail "Exec line"
  grep -qx 'MimeType=application/x-zanfo-protected;application/x-zanfo-age;' "$desktop" || fail "MimeType line"
  for lang in es pt; do
    for key in Name GenericName Comment; do grep -q "^$key\[$lang\]=" "$desktop" || fail "no $key[$lang]"; done
  done
  # The MIME type is well formed and the desktop's database takes "*.xxx" from it.
  xmllint --noout "$share/mime/packages/zanfo.xml" || fail "MIME XML"
  update-mime-database "$share/mime" 2>/dev/null
  grep -q 'application/x-zanfo-protected:\*\.xxx' "$share/mime/globs2" || fail "*.xxx not in the MIME database"
  grep -q 'application/x-zanfo-age:\*\.age' "$share/mime/globs2" || fail "*.age not in the MIME database"
  grep -q 'x-zanfo-age' "$share/mime/magic" || fail "the age header not in the MIME magic"
  for type in protected age; do
    for comment in 'Zanfo protected file' 'xml:lang="es">Archivo protegido por Zanfo' 'xml:lang="pt">Arquivo protegido pelo Zanfo'; do
      grep -q "$comment" "$share/mime/application/x-zanfo-$type.xml" || fail "MIME comment of $type: $comment"
    done
  done
  # The file managers' entries: each runs zanfo on the files chosen, in three languages.
  for menu in "$share/kio/servicemenus/zanfo-protect.desktop" "$share/kio/servicemenus/zanfo-open.desktop" \
              "$share/nemo/actions/zanfo-protect.nemo_action" "$share/nemo/actions/zanfo-open.nemo_action"; do
    grep -qE '^Exec=zanfo --(un)?protect -- %F$' "$menu" || fail "${menu#$share/}: Exec"
    for lang in es pt; do grep -q "^Name\[$lang\]=" "$menu" || fail "${menu#$share/}: no Name[$lang]"; done
  done
  grep -qx 'X-KDE-ServiceTypes=KonqPopupMenu/Plugin' "$share/kio/servicemenus/zanfo-protect.desktop" || fail "service menu type"
  # The metainfo validates, with a screenshot and the description in three languages.
  metainfo="$share/metainfo/example.tarvi.Zanfo.metainfo.xml"
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo: $(appstreamcli validate --no-net "$metainfo")"
  grep -q '<screenshot' "$metainfo" || fail "no screenshot in the metainfo"
  for lang in es pt; do grep -q "<p xml:lang=\"$lang\">" "$metainfo" || fail "no $lang description"; done
fi
echo "installed tree ($kind): complete and valid"
