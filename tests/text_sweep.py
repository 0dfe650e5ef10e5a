#!/usr/bin/env python3
"""Page-1 words of every file of the corpus and the sweep folder against
`pdftotext -raw`, read by the engine in two ways through pdfSplitPageTextW:
as the open import file's page, and as the first page of a document that
imported the whole file (default flags). Bag of words; a token holding CJK
characters counts as its characters. The score of a file is the share of
pdftotext's words the engine also gives.

Each file is read in a child process of its own, several at a time, so that
a crash or a hang costs that file only and names it.

  text_sweep.py LIBRARY [--folder DIR]... [--report OUT.json]
                [--baseline IN.json] [--min 0.98]

Without --folder it reads ZORVA_CORPUS (else ../shared/corpus) and
ZORVA_SWEEP (else ../shared/sweep) beside the source tree; a missing folder
skips the sweep (exit 77), and fails it under CI=true. With --baseline
it lists every file whose score fell by more than two points, and fails on
one. It fails when a route's score over all files is below --min, or when
the pdflatex files score below 0.99 on either route.
"""

import argparse
import ctypes
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
CHILD_SECONDS = 120
SKIPPED = 77  # ctest's skip code for this test
ROUTES = ("import file", "whole-file import")


def is_cjk(ch):
    c = ord(ch)
    return (0x2E80 <= c <= 0x9FFF or 0xAC00 <= c <= 0xD7AF or 0xF900 <= c <= 0xFAFF
            or 0xFF00 <= c <= 0xFFEF or 0x1100 <= c <= 0x11FF or 0x20000 <= c <= 0x3FFFF)


# pdftotext wraps right-to-left words in invisible embedding marks.
BIDI_MARKS = dict.fromkeys([0x200E, 0x200F] + list(range(0x202A, 0x202F)) + list(range(0x2066, 0x206A)))


def words_of(text):
    text = text.translate(BIDI_MARKS)
    out = []
    for token in text.replace("\f", " ").replace("\v", " ").split():
        if any(is_cjk(ch) for ch in token):
            out.extend(token)
        else:
            out.append(token)
    return out


def agreement(ours, theirs):
    counts = {}
    for w in ours:
        counts[w] = counts.get(w, 0) + 1
    common = 0
    for w in theirs:
        if counts.get(w, 0) > 0:
            counts[w] -= 1
            common += 1
    return common


# ---- The child: one file read by the engine ---------------------------------

def utf16_at(address):
    if not address:
        return ""
    units = []
    p = ctypes.cast(address, ctypes.POINTER(ctypes.c_uint16))
    i = 0
    while p[i]:
        units.append(p[i])
        i += 1
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", "replace")


def engine_text(lib, path, whole):
    pdf = lib.pdfNewPDF()
    if not pdf:
        return None
    try:
        if lib.pdfCreateNewPDFA(pdf, b"") != -1:
            return None
        if lib.pdfOpenImportFileA(pdf, path.encode(), 0, None) != 0:
            return None
        if whole and lib.pdfImportPDFFile(pdf) < 1:
            return None
        return utf16_at(lib.pdfSplitPageTextW(pdf, 1))
    finally:
        lib.pdfDeletePDF(pdf)


def child(library, path):
    lib = ctypes.CDLL(library)
    lib.pdfNewPDF.restype = ctypes.c_void_p
    for name in ("pdfCreateNewPDFA", "pdfOpenImportFileA", "pdfImportPDFFile", "pdfDeletePDF"):
        getattr(lib, name).restype = ctypes.c_int32
    lib.pdfCreateNewPDFA.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.pdfOpenImportFileA.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p]
    lib.pdfImportPDFFile.argtypes = [ctypes.c_void_p]
    lib.pdfDeletePDF.argtypes = [ctypes.c_void_p]
    lib.pdfSplitPageTextW.restype = ctypes.c_void_p
    lib.pdfSplitPageTextW.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    out = {route: engine_text(lib, path, whole) for route, whole in zip(ROUTES, (False, True))}
    sys.stdout.write(json.dumps(out))
    return 0


# ---- The parent --------------------------------------------------------------

def pdftotext_words(path):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "t.txt")
        r = subprocess.run(["timeout", "60", "pdftotext", "-q", "-raw", "-enc", "UTF-8", "-f", "1", "-l", "1",
                            path, out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0 or not os.path.exists(out):
            return None
        with open(out, encoding="utf-8", errors="replace") as f:
            return words_of(f.read())


def made_by_tex(path):
    r = subprocess.run(["timeout", "20", "pdfinfo", path], capture_output=True, text=True, errors="replace")
    for line in r.stdout.splitlines():
        if line.startswith(("Producer:", "Creator:")) and "TeX" in line:
            return True
    return False


def read_file(library, folder, path):
    result = {"file": os.path.relpath(path, os.path.dirname(folder)), "tex": made_by_tex(path)}
    theirs = pdftotext_words(path)
    if theirs is None:
        result["skipped"] = "pdftotext does not read it"
        return result
    result["theirs"] = len(theirs)
    try:
        r = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", library, path],
                           capture_output=True, timeout=CHILD_SECONDS)
        if r.returncode != 0:
            result["fault"] = "child ended with status %d: %s" % (r.returncode, r.stderr[-300:].decode(
                "utf-8", "replace"))
            texts = {}
        else:
            texts = json.loads(r.stdout)
    except subprocess.TimeoutExpired:
        result["fault"] = "hang: no answer in %d s" % CHILD_SECONDS
        texts = {}
    for route in ROUTES:
        text = texts.get(route)
        ours = words_of(text) if text is not None else []
        result[route] = {"common": agreement(ours, theirs), "ours": len(ours), "opened": text is not None}
    return result


def score(r, route):
    return r[route]["common"] / r["theirs"] if r["theirs"] else 1.0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        return child(sys.argv[2], sys.argv[3])
    ap = argparse.ArgumentParser()
    ap.add_argument("library")
    ap.add_argument("--folder", action="append")
    ap.add_argument("--report")
    ap.add_argument("--baseline")
    ap.add_argument("--min", type=float, default=0.98)
    ap.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2))))
    args = ap.parse_args()
    shared = os.path.join(HERE, "..", "..", "shared")
    folders = args.folder or [os.environ.get("ZORVA_CORPUS") or os.path.join(shared, "corpus"),
                              os.environ.get("ZORVA_SWEEP") or os.path.join(shared, "sweep")]
    jobs = []
    for folder in folders:
        folder = os.path.abspath(folder)
        if not os.path.isdir(folder):
            print("text sweep: no folder %s (set ZORVA_CORPUS and ZORVA_SWEEP)" % folder)
            return 1 if os.environ.get("CI") == "true" else SKIPPED
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if name.lower().endswith(".pdf"):
                    jobs.append((folder, os.path.join(root, name)))
    jobs.sort()
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda j: read_file(os.path.abspath(args.library), *j), jobs))

    ok = True
    read = [r for r in results if "theirs" in r]
    for label, pick in ([(os.path.basename(f.rstrip("/")), f) for f in folders] + [("all", None)]):
        chosen = [r for r, j in zip(results, jobs) if "theirs" in r and (pick is None or j[0] ==
                                                                         os.path.abspath(pick))]
        theirs = sum(r["theirs"] for r in chosen)
        for route in ROUTES:
            common = sum(r[route]["common"] for r in chosen)
            larger = sum(max(r["theirs"], r[route]["ours"]) for r in chosen)
            ratio = common / theirs if theirs else 1.0
            print("%-6s %-17s %4d files: %.4f of pdftotext's %d words (%.4f of the larger count)" %
                  (label, route, len(chosen), ratio, theirs, common / larger if larger else 1.0))
            if pick is None and ratio < args.min:
                ok = False
    tex = [r for r in read if r["tex"] and "py-pdf" in r["file"]]
    for route in ROUTES:
        theirs = sum(r["theirs"] for r in tex)
        ratio = sum(r[route]["common"] for r in tex) / theirs if theirs else 1.0
        print("pdflatex files of py-pdf, %s: %d files, %.4f" % (route, len(tex), ratio))
        if tex and ratio < 0.99:
            ok = False
    for r in results:
        if "fault" in r:
            print("fault: %s: %s" % (r["file"], r["fault"]))
            ok = False
    low = sorted((r for r in read if min(score(r, route) for route in ROUTES) < 0.9),
                 key=lambda r: r["theirs"] - r[ROUTES[0]]["common"], reverse=True)
    for r in low[:40]:
        print("  low %.3f %.3f  %5d words  %s" % (score(r, ROUTES[0]), score(r, ROUTES[1]), r["theirs"], r["file"]))
    if args.baseline:
        with open(args.baseline) as f:
            before = {r["file"]: r for r in json.load(f) if "theirs" in r}
        for r in read:
            b = before.get(r["file"])
            if not b:
                continue
            for route in ROUTES:
                drop = score(b, route) - score(r, route)
                if drop > 0.02:
                    print("lost %.1f points (%s): %.3f -> %.3f  %s" %
                          (100 * drop, route, score(b, route), score(r, route), r["file"]))
                    ok = False
    if args.report:
        with open(args.report, "w") as f:
            json.dump(results, f, indent=0)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
