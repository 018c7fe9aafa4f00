#!/usr/bin/python3
"""The GNOME Files extension, imported with the real Nautilus typelib: the
entries it gives for a selection, their words in each language, and what
they run (caught here rather than started)."""
import importlib.util
import os
import sys

EXTENSION = sys.argv[1]


def load(language):
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        os.environ.pop(variable, None)
    if language:
        os.environ["LANG"] = language
    found = importlib.util.spec_from_file_location("zanfo_extension", EXTENSION)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    started = []
    module.subprocess.Popen = lambda argv, **_: started.append(argv)
    return module, started


class File:
    def __init__(self, uri):
        self.uri = uri

    def get_uri(self):
        return self.uri


def labels(items):
    return [item.props.label for item in items]


failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: {got!r}, not {wanted!r}")


module, started = load("en_GB.UTF-8")
from gi.repository import Nautilus  # noqa: E402  (the version the extension asked for)

menu = module.ZanfoMenu()
plain = [File("file:///home/ana/informe%20final.pdf"), File("file:///home/ana/Fotos")]
items = menu.get_file_items(plain)
check("entries for plain files and a folder", labels(items), ["Protect with Zanfo…"])
check("a real menu item", all(isinstance(i, Nautilus.MenuItem) for i in items), True)
items[0].activate()
check("what Protect runs", started, [["zanfo", "--protect", "--", "/home/ana/informe final.pdf", "/home/ana/Fotos"]])

# A name that is not UTF-8 reaches zanfo as its bytes.
started.clear()
menu.get_file_items([File("file:///home/ana/caf%E9"), File("file:///home/ana/%C3%B1o%20%25")])[0].activate()
check("names as bytes", [os.fsencode(a) for a in started[0][3:]], [b"/home/ana/caf\xe9", b"/home/ana/\xc3\xb1o %"])

protected = [File("file:///home/ana/a.xxx"), File("file:///home/ana/b.AGE")]
items = menu.get_file_items(None, protected)  # the 3.0 interface: window, then files
check("entries for protected files", labels(items), ["Protect with Zanfo…", "Open with Zanfo…"])
started.clear()
items[1].activate()
check("what Open runs", started, [["zanfo", "--unprotect", "--", "/home/ana/a.xxx", "/home/ana/b.AGE"]])
check("a mixed selection is not opened",
      labels(menu.get_file_items(protected + plain)), ["Protect with Zanfo…"])
check("files elsewhere (sftp, trash)", menu.get_file_items([File("sftp://host/x"), File("file:///a")]), [])
check("no selection", menu.get_file_items([]), [])
check("the background", menu.get_background_items(None), [])

# No zanfo to start (not installed, not on the PATH): the user is told so, in
# their language, rather than nothing happening.
for language, said in (("en_GB.UTF-8", "Zanfo could not be started: No such file or directory."),
                       ("es_ES.UTF-8", "No se pudo iniciar Zanfo: No such file or directory.")):
    module, _ = load(language)
    told = []
    module.tell = told.append

    def missing(argv, **_):
        raise FileNotFoundError(2, "No such file or directory", argv[0])

    module.subprocess.Popen = missing
    module.ZanfoMenu().get_file_items(plain)[0].activate()
    check(f"zanfo missing, in {language}", [t.startswith(said) for t in told], [True])

for language, words in (("es_ES.UTF-8", ["Proteger con Zanfo…", "Abrir con Zanfo…"]),
                        ("pt_BR.UTF-8", ["Proteger com o Zanfo…", "Abrir com o Zanfo…"]),
                        ("fr_FR.UTF-8", ["Protect with Zanfo…", "Open with Zanfo…"])):
    module, _ = load(language)
    check(f"words in {language}", labels(module.ZanfoMenu().get_file_items(protected)), words)

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("the extension gives its entries and runs zanfo on the files chosen")
