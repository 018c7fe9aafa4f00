#!/usr/bin/python3
"""The window's accessibility tree read from outside, as a screen reader reads it
(AT-SPI): the role and name of every control, the link, the picture, the
language as one choice that an action makes, the focus at start, and by keys
(xdotool): Enter on a focused button, and the focus after a pick, seen and
announced. Run by accessibility_test.sh."""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib


# How long anything may take to show on a busy machine.
LIMIT = 60


def until(condition, seconds=LIMIT):
    """Polls `condition` until it holds (its value) or the time is up (None)."""
    end = time.time() + seconds
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def find_app(name):
    return until(lambda: next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name.lower() == name),
                              None))


def role_of(node):
    """The role's name; a push button is called "button" by newer AT-SPI (Debian 13)."""
    role = node.getRoleName()
    return "push button" if role == "button" else role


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
    # The whole window on the bus: its three tabs and the About picture.
    until(lambda: sum(n.getRoleName() == "page tab" for n in walk(app, [])) == 3 and
          any(n.name == "Zanfo 2026" for n in walk(app, [])))
    nodes = walk(app, [])
    by_role = {}
    for n in nodes:
        by_role.setdefault(role_of(n), []).append(n)
    failures = []

    def expect(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    def named(role, name):
        return [n for n in by_role.get(role, []) if n.name == name]

    windows = [child for child in app if child is not None]
    expect(any(w.name == "Zanfo - tarvi.example" and w.getRoleName() == "frame" for w in windows),
           "the window is a frame named 'Zanfo - tarvi.example'")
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
    expect(len(languages) == 3 and all(n.getRoleName() == "radio button" for n in languages),
           f"the languages are radio buttons: {[n.getRoleName() for n in languages]}")
    checked = [n.name for n in languages if n.getState().contains(pyatspi.STATE_CHECKED)]
    expect(checked == ["English"], f"the language in use is checked: {checked}")
    focused = [n for n in nodes if n.getState().contains(pyatspi.STATE_FOCUSED)]
    expect(any(n.getRoleName() in ("page tab list", "page tab") for n in focused),
           f"the tab bar has the focus at start: {[(n.getRoleName(), n.name) for n in focused]}")

    # The action of a language button chooses it, as a click does.
    def pump_until(condition, seconds=LIMIT):
        # The events come in through the main loop's context.
        context = GLib.MainContext.default()

        def pumped():
            while context.iteration(False):
                pass
            pyatspi.Registry.pumpQueuedEvents()
            return condition()

        return until(pumped, seconds)

    # Names kept as a screen reader keeps them: read once, then changed only
    # when the window says they changed.
    tab_list = next(n for n in nodes if n.getRoleName() == "page tab list")
    app.set_cache_mask(Atspi.Cache.NAME)
    pyatspi.Registry.registerEventListener(lambda e: None, "object:property-change:accessible-name")

    def choose(name, tab):
        button = next(n for n in languages if n.name == name)
        action = button.queryAction()
        expect(action.nActions == 1, f"'{name}' has one action: {[action.getName(i) for i in range(action.nActions)]}")
        heard = tab_list.name  # as a screen reader heard it, and keeps it until told otherwise
        action.doAction(0)

        def now():
            return ([n.name for n in languages if n.getState().contains(pyatspi.STATE_CHECKED)],
                    [n.name for n in walk(app, []) if n.getRoleName() == "page tab"])

        pump_until(lambda: now()[0] == [name] and tab in now()[1])
        checked, tabs = now()
        expect(checked == [name] and tab in tabs, f"its action chooses '{name}': {checked}, tabs {tabs}")
        pump_until(lambda: tab_list.name == tab, 10)
        expect(tab_list.name == tab, f"the tab list is heard by its new name: '{tab_list.name}' (was '{heard}')")

    choose("Español", "Archivo")
    choose("English", "File")

    # By keys: Tab to New File, Enter, a name typed, Enter: Codify File then
    # has the focus, and a screen reader is told so. Three times over.
    events = []
    pyatspi.Registry.registerEventListener(
        lambda e: events.append(e.source.name) if e.detail1 else None, "object:state-changed:focused")

    def keys(*names):
        subprocess.run(["xdotool", "key", "--delay", "80", *names], check=False)

    def focused_button():
        return [n.name for n in walk(app, []) if n.getState().contains(pyatspi.STATE_FOCUSED)
                and role_of(n) == "push button"]

    pick = os.environ["ZANFO_PICK"]
    # No window manager here: the keyboard goes to the window once it is given it.
    subprocess.run(["xdotool", "search", "--name", "^Zanfo - tarvi.example$", "windowfocus", "--sync"], check=False)
    for _ in range(8):
        count = len(events)
        keys("Tab")
        # Each Tab moves the focus, and the move is told.
        pump_until(lambda: len(events) > count, 10)
        if events and events[-1] == "New File":
            break
    expect(events and events[-1] == "New File", f"Tab reaches New File: {events}")

    def everything_focused():
        return [(n.getRoleName(), n.name) for n in walk(app, []) if n.getState().contains(pyatspi.STATE_FOCUSED)]

    def x_focus():
        window = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True, text=True)
        return window.stdout.strip() or window.stderr.strip()

    def dialogs():
        return [w.name for w in app if w is not None and w.getRoleName() == "dialog"]

    def selected_tab():  # the tab whose page shows, told by a control on it
        marks = {"File": "New File", "Languages": "English", "About": "TARVI.EXAMPLE"}
        showing = {n.name for n in walk(app, []) if n.getState().contains(pyatspi.STATE_SHOWING)}
        return [tab for tab, mark in marks.items() if mark in showing]

    # Each way to a file dialog, from each tab: Enter on New File (three times
    # over), then Ctrl+O on the File tab, and Ctrl+N and Ctrl+O on Languages.
    # After the pick the File tab shows and the button that comes next has the
    # focus, heard by a screen reader.
    tries = [("Return", None, "Codify File")] * 3 + [("ctrl+o", None, "Decodify File"),
                                                    ("ctrl+n", "Languages", "Codify File"),
                                                    ("ctrl+o", "Languages", "Decodify File")]
    for attempt, (key, tab, then) in enumerate(tries):
        what = f"try {attempt + 1} ({key}{' on ' + tab if tab else ''})"
        if key == "Return":
            pump_until(lambda: focused_button() == ["New File"], 10)
        if tab:
            keys("ctrl+Tab")
            pump_until(lambda: selected_tab() == [tab], 10)
            expect(selected_tab() == [tab], f"{what}: Ctrl+Tab shows {tab}: {selected_tab()}")
        events.clear()
        keys(key)
        pump_until(lambda: dialogs())
        shown = dialogs()
        expect(shown, f"{what}: a file dialog opens: {shown}")
        subprocess.run(["xdotool", "type", "--delay", "20", pick], check=False)
        keys("Return")
        pump_until(lambda: focused_button() == [then] and events and events[-1] == then)
        focused = focused_button()
        ok = focused == [then] and events and events[-1] == then and selected_tab() == ["File"]
        seen = "" if ok else f", focused anywhere {everything_focused()}, X focus {x_focus()}"
        expect(ok, f"{what}: after the pick {then} has the focus on the File tab, announced: {focused}, "
                   f"events {events}, tab {selected_tab()}, dialogs {dialogs()}{seen}")
        if key == "Return":
            keys("shift+Tab", "shift+Tab")

    # The people box as a screen reader meets it: Codify File's password box,
    # Alt+K, the list named by its prompt, described by the line under it, and
    # holding the focus; its two buttons by their names.
    keys("ctrl+e")
    pump_until(lambda: any(n.getRoleName() == "password text" for n in walk(app, [])), 20)
    keys("alt+k")

    def people_list():
        return [n for n in walk(app, []) if role_of(n) in ("text", "entry") and
                n.name.startswith("Protect the file for these people's public keys")]

    pump_until(lambda: people_list() and people_list()[0].getState().contains(pyatspi.STATE_FOCUSED), 20)
    found = people_list()
    expect(found and found[0].description == "No public key yet: paste one (age1…), or read them from a file.",
           f"the people box's list is named by its prompt and described by what it holds: "
           f"{[(role_of(n), n.name, n.description) for n in found]}")
    expect(found and found[0].getState().contains(pyatspi.STATE_FOCUSED), "and it has the focus")
    names = {n.name for n in walk(app, []) if role_of(n) == "push button"}
    expect({"Read public keys from a file…", "Make my own key…"} <= names,
           f"its buttons are named: {sorted(n for n in names if '…' in n)}")
    keys("Escape")  # back to the password box
    pump_until(lambda: not people_list(), 20)
    keys("Escape")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
