#!/usr/bin/env python3
"""Turns qpdf's JSON (version 2, stream data inline) into lines a C++ test
reads without a JSON parser: one line per string and per stream body.

  <object number> TAB S TAB <path> TAB <hex of the qpdf string, with its u:/b: prefix>
  <object number> TAB D TAB <1 when qpdf left a /Filter, else 0> TAB <hex of the data>

Paths join dictionary keys (with their slash) and [index] for array items;
a stream's dictionary entries start with "#".
"""
import base64
import json
import sys


def walk(num, path, value, out):
    if isinstance(value, str):
        if value.startswith("u:") or value.startswith("b:"):
            out.append(f"{num}\tS\t{path}\t{value.encode('utf-8').hex()}")
    elif isinstance(value, list):
        for i, item in enumerate(value):
            walk(num, f"{path}[{i}]", item, out)
    elif isinstance(value, dict):
        for key, item in value.items():
            walk(num, path + key, item, out)


def main():
    doc = json.load(sys.stdin)
    out = []
    for key, entry in doc["qpdf"][1].items():
        if not key.startswith("obj:"):
            continue
        num = int(key[4:].split()[0])
        if "value" in entry:
            walk(num, "", entry["value"], out)
        elif "stream" in entry:
            stream = entry["stream"]
            walk(num, "#", stream.get("dict", {}), out)
            if "data" in stream:
                filtered = 1 if "/Filter" in stream.get("dict", {}) else 0
                out.append(f"{num}\tD\t{filtered}\t{base64.b64decode(stream['data']).hex()}")
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


main()
