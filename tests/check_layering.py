#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder it may not reach.

The allowed arrows are the ``layers`` block of docs/ARCHITECTURE.md, so the
page a newcomer reads and the rule the build enforces are one text.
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


def violations(root, layers):
    src = os.path.join(root, "src")
    found = []
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in layers:
            found.append(f"src/{folder}/: folder missing from the layers block of docs/ARCHITECTURE.md")
            continue
        allowed = layers[folder] | {folder}
        for dirpath, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split("/", 1)[0]
                        if target.startswith(PUBLIC):
                            if "public" not in allowed:
                                found.append(f"{rel}:{number}: {folder}/ may not include the public header {m.group(1)}")
                        elif "/" in m.group(1) and target not in allowed:
                            found.append(f"{rel}:{number}: {folder}/ may not include {m.group(1)}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = violations(root, read_layers(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layering in docs/ARCHITECTURE.md")
        return 1
    print("layering: every include stays within the allowed arrows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
