#!/usr/bin/python3
"""Waits, as a screen reader would see it, until Zanfo's password line has
the keyboard focus (focus), or holds N characters (holds N): the window tests
type only into a line that takes the keys, and press Enter only once every
key is in. Exit status 0 when it came to pass, 1 when the minute passed.
Usage: atspi_wait.py focus | holds N [SECONDS]"""
import sys
import time

import pyatspi

LIMIT = int(sys.argv[3]) if len(sys.argv) > 3 else 60


def password_lines():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name.lower() != "zanfo":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if node.getRoleName() == "password text":
                    yield node
                stack.extend(child for child in node if child is not None)
            except Exception:
                pass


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


if sys.argv[1] == "focus":
    ok = holds(lambda line: line.getState().contains(pyatspi.STATE_FOCUSED))
else:
    count = int(sys.argv[2])
    ok = holds(lambda line: line.queryText().characterCount == count)

sys.exit(0 if ok else 1)
