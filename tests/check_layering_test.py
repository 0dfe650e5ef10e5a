#!/usr/bin/env python3
"""The layering check passes a clean tree and names each bad include."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")
LAYERS = """# Architecture
```layers
foundation:
document: foundation
text: foundation, document
render: foundation, document
render/assembly: foundation, document, render
render/cache: foundation, render, render/assembly
capi: foundation, document, text, render, render/cache, public
```
"""


def run(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as f:
            f.write(layers)
        for rel, text in files.items():
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return r.returncode, r.stdout


ACYCLIC = LAYERS + "```acyclic\nrender\n```\n"
# The pass's header includes the paint's; the paint's source the pass's.
CIRCLE = {
    "render/pass.h": '#include "render/paint.h"\n',
    "render/paint.h": "",
    "render/paint.cpp": '#include "render/paint.h"\n#include "render/pass.h"\n',
}

CLEAN = {
    "foundation/bytes.h": "#pragma once\n#include <vector>\n",
    "document/doc.h": '#include "foundation/bytes.h"\n#include "doc_state.h"\n',
    "text/fonts.cpp": '#include "text/fonts.h"\n#include "document/doc.h"\n',
    "capi/exports.cpp": '#include "zorva/pdf.h"\n#include "text/fonts.h"\n',
}
CASES = [
    # (what, extra files, expected exit code, text the report must hold[, architecture page])
    ("clean tree", {}, 0, "every include stays within"),
    ("upward include", {"document/page.cpp": '#include "text/fonts.h"\n'}, 1,
     "src/document/page.cpp:1: document/ may not include text/fonts.h"),
    ("indented directive", {"foundation/x.cpp": '  #  include "document/doc.h"\n'}, 1,
     "foundation/ may not include document/doc.h"),
    ("public header outside capi", {"text/y.cpp": '\n#include "zorva/pdf.h"\n'}, 1,
     "src/text/y.cpp:2: text/ may not include the public header zorva/pdf.h"),
    ("folder with no arrows", {"viewer/v.cpp": "int v;\n"}, 1, "src/viewer/: folder missing"),
    ("core reaching a nested room", {"render/r.cpp": '#include "render/cache/c.h"\n'}, 1,
     "src/render/r.cpp:1: render/ may not include render/cache/c.h"),
    ("nested room reaching its parent by its arrow", {"render/cache/c.cpp": '#include "render/r.h"\n'}, 0,
     "every include stays within"),
    ("nested room reaching a sibling by its arrow",
     {"render/cache/c.cpp": '#include "render/assembly/a.h"\n'}, 0, "every include stays within"),
    ("nested room reaching a sibling without an arrow",
     {"render/assembly/a.cpp": '#include "render/cache/c.h"\n'}, 1,
     "src/render/assembly/a.cpp:1: render/assembly/ may not include render/cache/c.h"),
    # render reaches document, render/cache does not: the nested room's own arrows decide.
    ("nested file judged by its nested room", {"render/cache/c.cpp": '#include "document/doc.h"\n'}, 1,
     "src/render/cache/c.cpp:1: render/cache/ may not include document/doc.h"),
    ("deeper unnamed folder judged by its room",
     {"render/cache/tiles/t.cpp": '#include "document/doc.h"\n'}, 1,
     "src/render/cache/tiles/t.cpp:1: render/cache/ may not include document/doc.h"),
    ("unnamed nested folder belongs to its parent", {"text/shaping/s.cpp": '#include "render/r.h"\n'}, 1,
     "src/text/shaping/s.cpp:1: text/ may not include render/r.h"),
    ("header of an unnamed nested folder", {"document/x.cpp": '#include "text/shaping/s.h"\n'}, 1,
     "src/document/x.cpp:1: document/ may not include text/shaping/s.h"),
    ("arrow to a parent does not reach its children", {"capi/a.cpp": '#include "render/assembly/a.h"\n'}, 1,
     "src/capi/a.cpp:1: capi/ may not include render/assembly/a.h"),
    ("header named like a nested room stays in the parent",
     {"render/r.cpp": '#include "render/cache_keys.h"\n'}, 0, "every include stays within"),
    ("parent listing its nested room", {}, 1, "render: may not reach render/cache, a room inside it",
     LAYERS.replace("render: foundation, document", "render: foundation, document, render/cache")),
    # The acyclic block: a header with its source file is one file.
    ("circle through a source file", CIRCLE, 1, "src/render/: includes go round paint -> pass -> paint", ACYCLIC),
    ("circle of three headers", {"render/a.h": '#include "render/b.h"\n', "render/b.h": '#include "c.h"\n',
                                 "render/c.h": '#include "render/a.h"\n'}, 1,
     "src/render/: includes go round a -> b -> c -> a", ACYCLIC),
    ("a source file including its own header", {"render/a.cpp": '#include "render/a.h"\n', "render/a.h": ""}, 0,
     "no circle within", ACYCLIC),
    ("circle below the acyclic folder", {"render/cache/a.h": '#include "render/cache/b.h"\n',
                                         "render/cache/b.cpp": '#include "render/cache/a.h"\n',
                                         "render/cache/b.h": ""}, 0, "no circle within", ACYCLIC),
    ("circle in a folder not listed", CIRCLE, 0, "every include stays within"),
    ("listed folder missing", {}, 1, "src/vector/: named in the acyclic block",
     ACYCLIC.replace("```acyclic\nrender\n", "```acyclic\nrender\nvector\n")),
]


def main():
    failed = 0
    for what, extra, code, text, *layers in CASES:
        rc, out = run({**CLEAN, **extra}, *layers)
        if rc != code or text not in out:
            failed += 1
            print(f"FAIL {what}: exit {rc}, output:\n{out}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
