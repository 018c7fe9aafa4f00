#!/usr/bin/python3
"""Waits, as a screen reader would see it, until Zanfo's password line has
the keyboard focus (focus), or holds N characters (holds N): the window tests
type only into a line that takes the keys, and press Enter only once every
key is in. Or until a button of this name has the focus (button NAME), a
text that holds these words shows (says WORDS), a progress bar shows
(progress). Exit status 0 when it came to pass, 1 when the minute passed.
Usage: atspi_wait.py focus | holds N | button NAME | says WORDS | progress [SECONDS]"""
import sys
import time

import pyatspi

LIMIT = int(sys.argv[3]) if len(sys.argv) > 3 else 60


def role_of(node):
    """The role's name; a push button is called "button" by newer AT-SPI (Debian 13)."""
    role = node.getRoleName()
    return "push button" if role == "button" else role


def nodes(role):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name.lower() != "zanfo":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if role_of(node) == role:
                    yield node
                stack.extend(child for child in node if child is not None)
            except Exception:
                pass


def password_lines():
    return nodes("password text")


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def holds(condition):
    end = time.time() + LIMIT
    while time.time() < end:
        try:
            if any(condition(line) for line in password_lines()):
                return True
        except Exception:
            pass
        time.sleep(0.05)
    return False


def any_of(role, condition):
    end = time.time() + LIMIT
    while time.time() < end:
        try:
            if any(condition(node) for node in nodes(role)):
                return True
        except Exception:
            pass
        time.sleep(0.05)
    return False


if sys.argv[1] == "focus":
    ok = holds(lambda line: line.getState().contains(pyatspi.STATE_FOCUSED))
elif sys.argv[1] == "button":
    ok = any_of("push button", lambda b: b.name.replace("&", "") == sys.argv[2]
                and b.getState().contains(pyatspi.STATE_FOCUSED))
elif sys.argv[1] == "ticked":
    ok = any_of("check box", lambda b: b.name.replace("&", "").startswith(sys.argv[2])
                and b.getState().contains(pyatspi.STATE_CHECKED))
elif sys.argv[1] == "says":
    ok = any_of("label", lambda label: showing(label) and sys.argv[2] in label.name)
elif sys.argv[1] == "progress":
    LIMIT = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    ok = any_of("progress bar", showing)
else:
    count = int(sys.argv[2])
    ok = holds(lambda line: line.queryText().characterCount == count)

sys.exit(0 if ok else 1)
