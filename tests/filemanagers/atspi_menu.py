#!/usr/bin/python3
"""What the file manager tests ask of the accessibility bus, as a screen reader
would use it.

  atspi_menu.py choose APP KEY ITEM [click|walk]
      Presses KEY (the key that opens the selection's menu) and chooses ITEM
      from the menu that shows. `click`: through the item's own action (GTK 4
      on X11 reports the items' places off the screen: no pointer could reach
      them). `walk`: Down, as a user would, until ITEM has the focus, then
      Return (Dolphin lists no items of its menus on the bus; it tells only
      which one has the focus). Exit status 0 when chosen, 1 when ITEM did
      not show within ten seconds (the menu then stays open).
  atspi_menu.py shown APP ITEM
      Waits until a menu of APP shows ITEM.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def nodes(app_name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app_name.lower() not in (app.name or "").lower():
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                yield node
                stack.extend(child for child in node if child is not None)
            except Exception:
                pass


def name_of(node):
    """The name a screen reader says: the node's own, else (GTK 4.18's menu
    items, Debian 13) the text of the label it is labelled by."""
    if node.name:
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                try:
                    text = target.name or target.queryText().getText(0, -1)
                except Exception:
                    text = ""
                if text:
                    return text
    return ""


def shown_item(app_name, item):
    for node in nodes(app_name):
        try:
            if (node.getRoleName() == "menu item" and name_of(node) == item
                    and node.getState().contains(pyatspi.STATE_VISIBLE)):
                return node
        except Exception:
            pass
    return None


def press(key):
    subprocess.run(["xdotool", "key", key], check=True)


def choose(app_name, key, item, how):
    outcome = [1]
    menu_open = [False]
    steps = [0]
    stepped = [0.0]  # when the last Down went, 0 once its focus came
    loop = GLib.MainLoop()

    def finish(status):
        if outcome[0] == 1:
            outcome[0] = status
        loop.quit()
        return False

    def on_event(event):
        try:
            if event.type.startswith("object:state-changed:showing") and event.detail1 \
                    and event.source.getRoleName() in ("popup menu", "menu"):
                menu_open[0] = True
            elif event.type.startswith("object:state-changed:focused") and event.detail1 \
                    and event.source.getRoleName() == "menu item":
                stepped[0] = 0.0
                if name_of(event.source) == item and outcome[0] == 1:
                    outcome[0] = 0
                    press("Return")
                    GLib.idle_add(finish, 0)
        except Exception:
            pass

    def look():
        if how == "click":
            node = shown_item(app_name, item)
            if node is not None:
                try:
                    action = node.queryAction()
                    for i in range(action.nActions):
                        if action.getName(i).lower() in ("click", "press"):
                            action.doAction(i)
                            return finish(0)
                except Exception:
                    pass
        elif menu_open[0] and outcome[0] == 1 and time.time() - stepped[0] > 1.5:
            # One step at a time: the next only once the last one's focus was told
            # (the first Down may have nothing to move from).
            steps[0] += 1
            if steps[0] > 40:
                return finish(1)
            stepped[0] = time.time()
            press("Down")
        return True

    if how == "walk":
        # Events name their sources by application: the applications known first.
        for _ in nodes(app_name):
            pass
        pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
        pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused")
    press(key)
    GLib.timeout_add(150, look)
    GLib.timeout_add(30000, finish, 1)  # a busy machine opens a menu slowly
    loop.run()
    return outcome[0]


def until(test, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return 0
        time.sleep(0.1)
    return 1


def main(argv):
    what = argv[1]
    if what == "choose":
        return choose(argv[2], argv[3], argv[4], argv[5] if len(argv) > 5 else "click")
    if what == "shown":
        return until(lambda: shown_item(argv[2], argv[3]) is not None)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
