#!/usr/bin/env python3
"""The facts the README and docs/ state about the tree, checked against it: the screensaver's label,
the icon sizes (the README's range, docs/DEVELOPING.md's list), the desktop entry's actions, the sections of scripts/packages.txt, and every script
and scripts/setup option they name."""

import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
faults = []


def read(path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def check(what, stated, actual):
    if stated != actual:
        faults.append(f"{what}: the docs say {stated!r}, the tree has {actual!r}")


readme = read("README.md")
docs = {name: read(name) for name in ("README.md", "docs/DEVELOPING.md", "docs/PERFORMANCE.md")}

label = re.search(r'<screensaver\b[^>]*\b_label="([^"]+)"', read("data/xscreensaver/newyear-show.xml.in")).group(1)
stated = re.search(r'`xscreensaver-settings` then lists it as "([^"]+)"', readme)
check("the screensaver's label", stated and stated.group(1), label)

sizes = sorted(int(d.split("x")[0]) for d in os.listdir(os.path.join(root, "data/icons/hicolor")) if "x" in d)
# The README gives the range; every size is in the list of what an install puts where.
stated = re.search(r"PNG at\s+((?:\d+,\s+)+\d+\s+and\s+\d+)\s+pixels", docs["docs/DEVELOPING.md"])
stated_sizes = sorted(int(n) for n in re.findall(r"\d+", stated.group(1))) if stated else None
check("the icon sizes", stated_sizes, sizes)
stated = re.search(r"PNG at (\d+) to (\d+) pixels", readme)
check("the icon sizes' range", stated and (int(stated.group(1)), int(stated.group(2))), (sizes[0], sizes[-1]))

desktop = read("data/newyear-show.desktop")
actions = re.findall(r"^\[Desktop Action [^\]]+\]\n(?:.*\n)*?Name=(.+)$", desktop, re.M)
stated = re.search(r'with a (\w+) action and a "([^"]+)" action', readme)
check("the desktop entry's actions", stated and sorted(stated.groups()), sorted(actions))

sections = re.findall(r"^\[(\w+)\]$", read("scripts/packages.txt"), re.M)
for name, text in docs.items():
    for section in sorted(set(re.findall(r"`\[(\w+)\]`", text))):
        if section not in sections:
            faults.append(f"{name}: names the section [{section}], scripts/packages.txt has {sections}")

setup = read("scripts/setup")
options = set(re.findall(r"^ *(--[a-z]+)(?: \| (--[a-z]+))?\)", setup, re.M))
options = {o for pair in options for o in pair if o}
for name, text in docs.items():
    for script in sorted(set(re.findall(r"\b((?<![\w/-])(?:scripts|bench|tools)/[\w./-]*\w)", text))):
        if not os.path.exists(os.path.join(root, script)):
            faults.append(f"{name}: names {script}, which is not in the tree")
    for option in sorted(set(re.findall(r"scripts/setup((?: --[a-z]+)+)", text))):
        for word in option.split():
            if word not in options:
                faults.append(f"{name}: names scripts/setup {word}, which it does not take ({sorted(options)})")

for fault in faults:
    print(f"docs_facts: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
