#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder it may not reach.

The allowed arrows are the ``layers`` block of docs/ARCHITECTURE.md, so the
page a newcomer reads and the rule the build enforces are one text. A line
may name a nested room (``render/cache``): a file belongs to the deepest room
that holds it, and an included header to the deepest room its path names. A
folder the block does not name is part of the room above it.

The folders of the ``acyclic`` block keep their includes of one another free
of circles, a header and its source file (x.h, x.cpp) counted as one file.
Usage: check_layering.py ROOT   (ROOT holds docs/ARCHITECTURE.md and src/)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
PUBLIC = "zorva"  # include/zorva/*.h and include/zorva.h


def read_layers(root):
    text = open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8").read()
    block = re.search(r"```layers\n(.*?)```", text, re.S)
    if not block:
        raise SystemExit("docs/ARCHITECTURE.md has no ```layers block")
    layers = {}
    for line in block.group(1).splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, _, reach = line.partition(":")
        layers[name.strip()] = {r.strip() for r in reach.replace(",", " ").split()}
    return layers


def read_acyclic(root):
    """The folders (relative to src/) of the ```acyclic block; none without one."""
    text = open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8").read()
    block = re.search(r"```acyclic\n(.*?)```", text, re.S)
    if not block:
        return []
    return [f for f in (line.split("#", 1)[0].strip() for line in block.group(1).splitlines()) if f]


def circles(root, folder):
    """Each circle of includes among the files of src/folder (not below it),
    x.h and x.cpp as one, written as the files it goes through."""
    where = os.path.join(root, "src", folder)
    if not os.path.isdir(where):
        return [f"src/{folder}/: named in the acyclic block of docs/ARCHITECTURE.md but missing"]

    def stem(name):
        return name.rsplit(".", 1)[0]

    reach = {}
    for name in sorted(os.listdir(where)):
        if not name.endswith((".h", ".cpp")) or not os.path.isfile(os.path.join(where, name)):
            continue
        out = reach.setdefault(stem(name), set())
        with open(os.path.join(where, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1)
                # "folder/x.h", or "x.h" beside the file.
                if header.startswith(folder + "/"):
                    header = header[len(folder) + 1:]
                elif "/" in header:
                    continue
                if "/" in header or stem(header) == stem(name):
                    continue
                if os.path.isfile(os.path.join(where, header)):
                    out.add(stem(header))
    # Depth-first, with a stack of its own: a file met again while its own
    # search is still open closes a circle.
    found, state = [], {}
    for start in sorted(reach):
        if start in state:
            continue
        state[start] = "open"
        path, todo = [start], [iter(sorted(reach[start]))]
        while todo:
            nxt = next(todo[-1], None)
            if nxt is None:
                state[path.pop()] = "done"
                todo.pop()
            elif state.get(nxt) == "open":
                ring = path[path.index(nxt):] + [nxt]
                found.append(f"src/{folder}/: includes go round " + " -> ".join(ring))
            elif nxt not in state:
                state[nxt] = "open"
                path.append(nxt)
                todo.append(iter(sorted(reach[nxt])))
    return found


def room_of(path, layers):
    """The deepest room of the block that holds path (relative to src/), or None."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        room = "/".join(parts[:depth])
        if room in layers:
            return room
    return None


def violations(root, layers):
    src = os.path.join(root, "src")
    found = []
    # A room built on a room inside it would let the core reach the rooms
    # made to keep it out.
    for room, reach in sorted(layers.items()):
        for inner in sorted(r for r in reach if r.startswith(room + "/")):
            found.append(f"{room}: may not reach {inner}, a room inside it")
    missing = set()
    for dirpath, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(dirpath, name)
            inside = os.path.relpath(path, src).replace(os.sep, "/")
            if "/" not in inside:
                continue
            room = room_of(inside, layers)
            if room is None:
                folder = inside.split("/", 1)[0]
                if folder not in missing:
                    missing.add(folder)
                    found.append(f"src/{folder}/: folder missing from the layers block of "
                                 "docs/ARCHITECTURE.md")
                continue
            allowed = layers[room] | {room}
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    if header.split("/", 1)[0].startswith(PUBLIC):
                        if "public" not in allowed:
                            found.append(f"{rel}:{number}: {room}/ may not include the public header "
                                         f"{header}")
                    elif "/" in header:
                        target = room_of(header, layers) or header.split("/", 1)[0]
                        if target not in allowed:
                            found.append(f"{rel}:{number}: {room}/ may not include {header}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = violations(root, read_layers(root))
    for folder in read_acyclic(root):
        found += circles(root, folder)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layering in docs/ARCHITECTURE.md")
        return 1
    print("layering: every include stays within the allowed arrows, and no circle within the acyclic folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
