#!/usr/bin/env python3
"""Independent check of a tagged PDF, read through mutool show.

Prints one line per fault found and, when there is none, "walk ok" with the
/StructParents value of every page ("-" for none)."""

import re
import subprocess
import sys

TOKEN = re.compile(rb"<<|>>|\[|\]|/[^\s/\[\]<>()]*|\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|[^\s/\[\]<>()]+")


class Ref(tuple):
    pass


def parse(tokens, i):
    t = tokens[i]
    if t == b"<<":
        d, i = {}, i + 1
        while tokens[i] != b">>":
            key = tokens[i][1:].decode("latin-1")
            d[key], i = parse(tokens, i + 1)
        return d, i + 1
    if t == b"[":
        a, i = [], i + 1
        while tokens[i] != b"]":
            v, i = parse(tokens, i)
            a.append(v)
        return a, i + 1
    if re.fullmatch(rb"-?\d+", t) and i + 2 < len(tokens) and tokens[i + 2] == b"R":
        return Ref((int(t), int(tokens[i + 1]))), i + 3
    if re.fullmatch(rb"[-+]?\d+", t):
        return int(t), i + 1
    return t, i + 1


def mutool(*args):
    return subprocess.run(["mutool", "show", *args], check=True, capture_output=True).stdout


def load(path):
    objects = {}
    for line in mutool("-g", path, "grep").splitlines():
        m = re.match(rb"(\d+) 0 obj (.*?)( stream)?$", line)
        if m and m.group(2).startswith(b"<<"):
            objects[int(m.group(1))] = parse(TOKEN.findall(m.group(2)), 0)[0]
    return objects


def marked_content(path, num):
    data = mutool("-b", path, str(num))
    depth, faults = 0, []
    for op in re.findall(rb"\b(BDC|BMC|EMC)\b", data):
        depth += 1 if op != b"EMC" else -1
        if depth < 0:
            faults.append("EMC without BDC in object %d" % num)
            depth = 0
    if depth:
        faults.append("%d sequences left open in object %d" % (depth, num))
    mcids = [int(n) for n in re.findall(rb"/MCID\s+(\d+)\s*>>\s*BDC", data)]
    return mcids, faults


def main(path):
    objs = load(path)
    faults = []
    catalog = next(o for o in objs.values() if o.get("Type") == b"/Catalog")
    root = objs[catalog["StructTreeRoot"][0]]
    kids = objs[catalog["Pages"][0]]["Kids"]
    nums = root["ParentTree"]["Nums"]
    keys = nums[0::2]
    if any(b <= a for a, b in zip(keys, keys[1:])):
        faults.append("/Nums keys not strictly ascending: %s" % keys)
    tree = dict(zip(keys, nums[1::2]))

    def k_values(elem):
        k = elem.get("K", [])
        return [v for v in (k if isinstance(k, list) else [k]) if isinstance(v, int)]

    parents = []
    for page_ref in kids:
        page = objs[page_ref[0]]
        key = page.get("StructParents")
        parents.append("-" if key is None else str(key))
        contents = page.get("Contents")
        mcids, stream_faults = marked_content(path, contents[0]) if contents else ([], [])
        faults += stream_faults
        for n in mcids:
            entry = tree.get(key, [])
            target = entry[n] if key is not None and n < len(entry) else None
            elem = objs.get(target[0]) if isinstance(target, Ref) else None
            if not elem or elem.get("Pg") != page_ref or n not in k_values(elem):
                faults.append("MCID %d of page %s has no element in the parent tree" % (n, page_ref[0]))
        for num, elem in objs.items():
            if elem.get("Type") == b"/StructElem" and elem.get("Pg") == page_ref:
                for n in k_values(elem):
                    if n not in mcids:
                        faults.append("element %d claims MCID %d its page lacks" % (num, n))
    for line in faults:
        print(line)
    if not faults:
        print("walk ok; StructParents " + " ".join(parents))


if __name__ == "__main__":
    main(sys.argv[1])
