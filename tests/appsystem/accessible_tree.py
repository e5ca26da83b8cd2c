#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints what a screen reader finds in the windows of one program, read over
# AT-SPI from the accessibility bus of the session bus in
# DBUS_SESSION_BUS_ADDRESS.
#
#   accessible_tree.py tree PID    every object of every window, one a line
#   accessible_tree.py focus PID   the object that has the keyboard focus
#
# A line: depth, role, name, "focusable"/"-", "focused"/"-", each after a tab;
# the window lines (depth 0) name the window by its title.
import sys

import pyatspi


def describe(obj, depth):
    states = obj.getState()
    focusable = "focusable" if states.contains(pyatspi.STATE_FOCUSABLE) else "-"
    focused = "focused" if states.contains(pyatspi.STATE_FOCUSED) else "-"
    name = (obj.name or "").replace("\t", " ").replace("\n", " ")
    return f"{depth}\t{obj.getRoleName()}\t{name}\t{focusable}\t{focused}"


def walk(obj, depth, out):
    out.append(describe(obj, depth))
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def program(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "focus"):
        print(__doc__, file=sys.stderr)
        return 2
    app = program(int(sys.argv[2]))
    if app is None:
        return 1
    lines = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None:
            walk(window, 0, lines)
    if sys.argv[1] == "focus":
        lines = [line for line in lines if line.endswith("\tfocused")]
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
