#!/usr/bin/python3
"""Waits until an application's menu shows an item of this name, as a screen
reader sees it, and clicks it through its action (GTK 4 on X11 reports the
items' places off the screen: no pointer could reach them). Exit status 0
when clicked, 1 when the minute passed.
Usage: atspi_menu.py APPLICATION ITEM [SECONDS]"""
import sys
import time

import pyatspi

APPLICATION, ITEM = sys.argv[1], sys.argv[2]
LIMIT = int(sys.argv[3]) if len(sys.argv) > 3 else 60


def items():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or APPLICATION not in (app.name or ""):
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if node.getRoleName() == "menu item" and node.name == ITEM:
                    yield node
                stack.extend(child for child in node if child is not None)
            except Exception:
                pass


end = time.time() + LIMIT
while time.time() < end:
    for item in items():
        try:
            action = item.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == "click":
                    action.doAction(i)
                    sys.exit(0)
        except Exception:
            pass
    time.sleep(0.1)
sys.exit(1)
