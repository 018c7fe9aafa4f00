#!/usr/bin/python3
"""The window's accessibility tree read from outside, as a screen reader reads it
(AT-SPI): the role and name of every control, the link, the picture, the
language in use and the focus at start. Run by accessibility_test.sh."""
import sys
import time

import pyatspi


def find_app(name, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.lower() == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, found):
    try:
        found.append(node)
        for child in node:
            if child is not None:
                walk(child, found)
    except Exception:
        pass
    return found


def main():
    app = find_app("zanfo")
    if app is None:
        print("zanfo did not show up on the accessibility bus")
        return 1
    time.sleep(1)
    nodes = walk(app, [])
    by_role = {}
    for n in nodes:
        by_role.setdefault(n.getRoleName(), []).append(n)
    failures = []

    def expect(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    def named(role, name):
        return [n for n in by_role.get(role, []) if n.name == name]

    windows = [child for child in app if child is not None]
    expect(any(w.name == "Zanfo - tarvi.example" for w in windows), "the window is named 'Zanfo - tarvi.example'")
    for tab in ("File", "Languages", "About"):
        expect(named("page tab", tab), f"a page tab '{tab}'")
    for button, key in (("New File", "Ctrl+N"), ("Open File", "Ctrl+O"), ("Codify File", "Ctrl+E"),
                        ("Decodify File", "Ctrl+D")):
        found = named("push button", button) or named("toggle button", button)
        expect(found and found[0].description == key, f"a push button '{button}' described as '{key}'")
    for box in ("Input File", "Output File"):
        expect(named("text", box) or named("entry", box), f"a text box named '{box}'")
    links = by_role.get("link", [])
    expect(any(l.name == "TARVI.EXAMPLE" and l.description == "http://www.tarvi.example" for l in links),
           "a link 'TARVI.EXAMPLE' described by its target")
    pictures = by_role.get("image", []) + by_role.get("label", [])
    expect(any(p.name == "Zanfo 2026" for p in pictures), "the About picture is named 'Zanfo 2026'")
    languages = [n for n in nodes if n.name in ("English", "Español", "Português")]
    checked = [n.name for n in languages if n.getState().contains(pyatspi.STATE_CHECKED)]
    expect(checked == ["English"], f"the language in use is marked: {checked}")
    focused = [n for n in nodes if n.getState().contains(pyatspi.STATE_FOCUSED)]
    expect(any(n.getRoleName() in ("page tab list", "page tab") for n in focused),
           f"the tab bar has the focus at start: {[(n.getRoleName(), n.name) for n in focused]}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
