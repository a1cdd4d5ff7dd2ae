#!/usr/bin/env python3
"""Every scene object the app's controllers look up by a literal name or path exists in one of
the scenes: a renamed or misspelt object would otherwise leave its label or button silently
untouched. A path "A/B/C" must be a chain of parent and child in one scene.
    lookups.py SOURCE_DIR"""
import glob
import json
import re
import sys

root = sys.argv[1]
names, edges = set(), set()


def walk(obj, parent):
    names.add(obj["name"])
    if parent is not None:
        edges.add((parent, obj["name"]))
    for child in obj.get("children", []):
        walk(child, obj["name"])


for scene in glob.glob(f"{root}/assets/scenes/*.json"):
    with open(scene, encoding="utf-8") as f:
        for obj in json.load(f)["objects"]:
            walk(obj, None)

# The helpers that take an object's name or path, with the literal names among their arguments.
# SetButtonLabel takes the stem of a button's two labels, "<stem>2" and "<stem>1".
CALLS = re.compile(r"\b(Find|FindPath|Resolve|SetText|SetShownLabel|SetButtonLabel|Show|TextOf|"
                   r"FieldOf|Play|PlaySound|Below)\(([^;{]*)")
NAME = re.compile(r'"([A-Za-z0-9_][A-Za-z0-9_/ \-]*)"')
FOLDERS = ("core", "screen", "speech", "services", "notes")

missing = []
for folder in FOLDERS:
    for source in sorted(glob.glob(f"{root}/src/{folder}/*.cpp")):
        with open(source, encoding="utf-8") as f:
            text = f.read()
        for call in CALLS.finditer(text):
            found = NAME.findall(call.group(2))
            if call.group(1) == "SetButtonLabel":
                found = [stem + face for stem in found for face in ("2", "1")]
            for name in found:
                parts = name.split("/")
                ok = all(p in names for p in parts) and all(
                    (a, b) in edges for a, b in zip(parts, parts[1:]))
                if not ok:
                    line = text.count("\n", 0, call.start()) + 1
                    missing.append(f"{source[len(root) + 1:]}:{line}: {call.group(1)} \"{name}\"")

if missing:
    print("scenes: no object of these names or paths in any scene:", file=sys.stderr)
    print("\n".join(missing), file=sys.stderr)
    sys.exit(1)
