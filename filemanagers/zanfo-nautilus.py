# "Protect with Zanfo…" and "Open with Zanfo…" in GNOME Files (Nautilus), for
# its extension interfaces 3.0 and 4.0 (nautilus-python). Installed in
# /usr/share/nautilus-python/extensions; Nautilus loads it at start.
import os
import subprocess
import sys
from urllib.parse import unquote_to_bytes, urlparse

import gi

try:
    gi.require_version("Nautilus", "4.0")
    GTK = "4.0"
except ValueError:
    gi.require_version("Nautilus", "3.0")
    GTK = "3.0"
from gi.repository import GObject, Nautilus  # noqa: E402

PROTECTED = (".xxx", ".age")

# The entries' words, by the user's language (Zanfo speaks these three), and
# what is said when Zanfo cannot be started ({} the system's reason).
WORDS = {
    "en": ("Protect with Zanfo…", "Protect the selected files with a password, each beside itself",
           "Open with Zanfo…", "Restore the selected protected files, each beside itself",
           "Zanfo could not be started: {}. Is it installed, and is the zanfo program on the PATH?"),
    "es": ("Proteger con Zanfo…", "Proteger con una contraseña los archivos elegidos, cada uno junto a sí mismo",
           "Abrir con Zanfo…", "Restaurar los archivos protegidos elegidos, cada uno junto a sí mismo",
           "No se pudo iniciar Zanfo: {}. ¿Está instalado, y el programa zanfo está en el PATH?"),
    "pt": ("Proteger com o Zanfo…", "Proteger com uma senha os arquivos escolhidos, cada um ao lado de si mesmo",
           "Abrir com o Zanfo…", "Restaurar os arquivos protegidos escolhidos, cada um ao lado de si mesmo",
           "Não foi possível iniciar o Zanfo: {}. Ele está instalado, e o programa zanfo está no PATH?"),
}


def words():
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        value = os.environ.get(variable, "")
        for name in value.split(":"):
            code = name[:2].lower()
            if code in WORDS:
                return WORDS[code]
            if name and name not in ("C", "POSIX"):
                return WORDS["en"]
    return WORDS["en"]


def local_path(info):
    """The file's path on this machine, or None for one that is not (sftp, trash, recent).
    Its bytes as they are (a name need not be UTF-8: caf\\xe9 stays that file, never
    caf\\ufffd), carried in a str as Python carries file names."""
    uri = info.get_uri()
    parsed = urlparse(uri)
    if parsed.scheme != "file":
        return None
    return os.fsdecode(unquote_to_bytes(parsed.path))


def tell(text):
    """Says `text` in a message box of Nautilus's own toolkit; where none can
    be made, on Nautilus's standard error at least."""
    try:
        gi.require_version("Gtk", GTK)
        from gi.repository import Gtk
        box = Gtk.MessageDialog(message_type=Gtk.MessageType.ERROR, buttons=Gtk.ButtonsType.OK, text=text)
        box.set_title("Zanfo")
        box.connect("response", lambda dialog, *_: dialog.destroy())
        box.show() if GTK == "4.0" else box.show_all()
    except Exception as error:  # no display, no toolkit: the words still go somewhere
        print(f"zanfo-nautilus: {text} ({error})", file=sys.stderr)


def run(option, paths):
    # A process of its own, so that Nautilus does not wait for it (nor keep it as a child).
    try:
        subprocess.Popen(["zanfo", option, "--", *paths], start_new_session=True,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError as error:
        tell(words()[4].format(error.strerror or error))


class ZanfoMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # 3.0 passes (window, files), 4.0 (files): the files come last.
        files = args[-1]
        paths = [local_path(info) for info in files]
        if not files or None in paths:
            return []
        protect, protect_tip, open_, open_tip, _ = words()
        items = []
        item = Nautilus.MenuItem(name="Zanfo::Protect", label=protect, tip=protect_tip, icon="zanfo")
        item.connect("activate", lambda *_: run("--protect", paths))
        items.append(item)
        if all(p.lower().endswith(PROTECTED) and not os.path.isdir(p) for p in paths):
            item = Nautilus.MenuItem(name="Zanfo::Open", label=open_, tip=open_tip, icon="zanfo")
            item.connect("activate", lambda *_: run("--unprotect", paths))
            items.append(item)
        return items

    def get_background_items(self, *args):
        return []
