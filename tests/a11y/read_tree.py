"""Reads the running app's accessible tree as a screen reader does, through AT-SPI.

Arguments: the program and its notes file, whose records the tree must show."""
import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("a11y: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(find, what, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    fail("no " + what)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "voicenotes":
            return a
    return None


def walk(node, role, out, depth=0):
    """The nodes of that role below `node`; a node that went meanwhile (a row drawn again) is
    passed over, as a screen reader would."""
    if node is None or depth > 40:
        return
    try:
        if node.getRole() == role:
            out.append(node)
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except GLib.GError:
        return
    for child in children:
        walk(child, role, out, depth + 1)


def nodes(role):
    found = []
    walk(app(), role, found)
    return found


def rows_of_shown_list():
    """The rows of the first list that has rows, each as [(role, name) of its controls]."""
    try:
        return read_rows()
    except GLib.GError:
        return None


def read_rows():
    for lst in nodes(pyatspi.ROLE_LIST):
        rows = []
        for i in range(lst.childCount):
            row = lst.getChildAtIndex(i)
            if row.getRole() != pyatspi.ROLE_LIST_ITEM:
                continue
            controls = [(row.getChildAtIndex(j).getRoleName(), row.getChildAtIndex(j).name)
                        for j in range(row.childCount)]
            rows.append((row.name, controls))
        if rows:
            return rows
    return None


wait_for(app, "application named voicenotes on the accessibility bus")
program, notes_file = sys.argv[1], sys.argv[2]
wait_for(lambda: os.path.exists(notes_file), "notes file")
records = json.loads(subprocess.run([program, "notes", "show", "--file", notes_file],
                                    capture_output=True, text=True, check=True).stdout)
categories = wait_for(rows_of_shown_list, "list with rows")
print("category list:")
for name, controls in categories:
    print("  " + name + ": " + ", ".join(role + " " + repr(n) for role, n in controls))

names = [name for name, _ in categories]
if names != [c["name"] for c in records["_Cat"]]:
    fail("category rows are %r" % names)
expected = [("push button", "Favorite poems"), ("push button", "Change colour"),
            ("push button", "Rename"), ("push button", "Delete")]
if categories[0][1] != expected:
    fail("the first row's controls are %r" % categories[0][1])

# Open the second category by its name button's default action, as a screen reader would.
row = [n for n in nodes(pyatspi.ROLE_LIST_ITEM) if n.name == "For notes"][0]
button = row.getChildAtIndex(0)
action = button.queryAction()
if action.nActions < 1 or action.getName(0).lower() != "press":
    fail("the name button's first action is not press")
action.doAction(0)


def note_rows():
    rows = rows_of_shown_list()
    return rows if rows and [n for n, _ in rows] != names else None


notes = wait_for(note_rows, "notes list after the action")
print("notes of 'For notes': " + ", ".join(repr(n) for n, _ in notes))
titles = [n["shorttext"] for n in records["_Cat"][1]["_Note"]]
if [n for n, _ in notes] != titles:
    fail("the opened category shows %r, its notes are %r" % ([n for n, _ in notes], titles))
