#!/usr/bin/python3
"""Listens on the accessibility bus while a password is typed into Codify's
password box (run by password_field_test.sh): no event and no text read
through the bus may hold a character of it."""
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

PASSWORD = "Qz7-Señal"
REFUSED = "ж"  # Cyrillic: no Windows-1252 byte

events = []


def on_event(event):
    try:
        role = event.source.getRoleName()
        name = event.source.name
    except Exception:
        role = name = "?"
    events.append((event.type, role, name, str(event.any_data)))


def keys(*args):
    subprocess.run(["xdotool", *args], check=True)


def find(node, test, found=None):
    found = [] if found is None else found
    try:
        if test(node):
            found.append(node)
        for child in node:
            if child is not None:
                find(child, test, found)
    except Exception:
        pass
    return found


def until(condition, seconds=60):
    """Polls `condition` until it holds or the time (generous: a busy machine) is up."""
    end = time.time() + seconds
    while time.time() < end and not condition():
        time.sleep(0.02)
    return condition()


def drive(main):
    keys("windowfocus", "--sync", main)
    keys("key", "--clearmodifiers", "ctrl+e")

    def box():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zanfo$"], capture_output=True,
                               text=True).stdout.split()
        return found[-1] if found else None

    until(box)
    keys("windowfocus", "--sync", box())
    # Each key in turn, once the bus has told the one before. xdotool types ñ
    # on a key it lends the letter for a moment, and on a busy machine the
    # window may read the key after it was given back: a key the line never
    # took is typed again.
    def inserted():
        return sum(e[0].startswith("object:text-changed:insert") and e[1] == "password text" for e in events)

    for typed, c in enumerate(PASSWORD, 1):
        for _ in range(6):
            keys("type", "--delay", "60", c)
            if until(lambda: inserted() >= typed, 10):
                break
    keys("type", "--delay", "60", REFUSED)
    until(lambda: any(REFUSED in e[2] or REFUSED in e[3] for e in events), 20)
    pyatspi.Registry.stop()


def main():
    for kind in ("object:text-changed", "object:text-caret-moved", "object:property-change",
                 "object:state-changed", "object:text-selection-changed", "object:text-attributes-changed",
                 "object:announcement", "object:children-changed", "focus:"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    # The keys go in once the listener listens: when its loop first runs.
    GLib.idle_add(lambda: threading.Thread(target=drive, args=(sys.argv[1],), daemon=True).start())
    pyatspi.Registry.start()

    failures = []

    def expect(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    apps = [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name.lower() == "zanfo"]
    expect(bool(apps), "zanfo is on the accessibility bus")
    if not apps:
        return 1
    fields = find(apps[0], lambda n: n.getRoleName() == "password text")
    expect(len(fields) == 1, "the password line is a password text")
    if not fields:
        return 1
    field = fields[0]
    text = field.queryText().getText(0, -1)
    expect(text == "\u2022" * len(PASSWORD), f"its text reads as bullets, one a character: {text!r}")
    # The password in pieces: no event carries any stretch of three of its characters,
    # nor any of its letters and digits alone as inserted text.
    pieces = {PASSWORD[i:i + 3] for i in range(len(PASSWORD) - 2)}
    leaked = [e for e in events if any(p in e[3] for p in pieces)]
    expect(not leaked, f"no event carries a piece of the password: {leaked[:3]}")
    inserted = [e for e in events if e[0].startswith("object:text-changed") and e[1] == "password text"]
    expect(len(inserted) >= len(PASSWORD) and all(set(e[3]) <= {"\u2022"} for e in inserted),
           f"each keystroke is told as a bullet: {[e[3] for e in inserted][:12]}")
    # What the bus was told adds up to what the line holds: a refused
    # character is neither inserted nor taken back.
    told = sum(len(e[3]) * (1 if ":insert" in e[0] else -1) for e in inserted)
    expect(told == len(PASSWORD), f"the bus is told of {len(PASSWORD)} characters in all, no more: {told}, "
                                  f"last events {[(e[0], e[3]) for e in inserted][-3:]}")
    verdicts = [e for e in events if e[0] == "object:property-change:accessible-description" and e[1] == "password text"]
    expect(bool(verdicts), "the verdict is told as the line's description when it changes")
    expect(field.description in ("Very weak", "Weak", "Fair", "Strong", "Very strong"),
           f"the line's description is the verdict: {field.description!r}")
    labels = find(apps[0], lambda n: n.getRoleName() == "label" and REFUSED in n.name)
    expect(bool(labels), f"a line says that {REFUSED!r} cannot be part of the password")
    times = find(apps[0], lambda n: n.getRoleName() == "label" and n.name.startswith("One graphics card would guess it in"))
    expect(bool(times), "the time to guess is written under the bar")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
