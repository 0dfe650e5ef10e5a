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
capi: foundation, document, text, public
```
"""


def run(files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as f:
            f.write(LAYERS)
        for rel, text in files.items():
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return r.returncode, r.stdout


CLEAN = {
    "foundation/bytes.h": "#pragma once\n#include <vector>\n",
    "document/doc.h": '#include "foundation/bytes.h"\n#include "doc_state.h"\n',
    "text/fonts.cpp": '#include "text/fonts.h"\n#include "document/doc.h"\n',
    "capi/exports.cpp": '#include "zorva/pdf.h"\n#include "text/fonts.h"\n',
}
CASES = [
    # (what, extra files, expected exit code, text the report must hold)
    ("clean tree", {}, 0, "every include stays within"),
    ("upward include", {"document/page.cpp": '#include "text/fonts.h"\n'}, 1,
     "src/document/page.cpp:1: document/ may not include text/fonts.h"),
    ("indented directive", {"foundation/x.cpp": '  #  include "document/doc.h"\n'}, 1,
     "foundation/ may not include document/doc.h"),
    ("public header outside capi", {"text/y.cpp": '\n#include "zorva/pdf.h"\n'}, 1,
     "src/text/y.cpp:2: text/ may not include the public header zorva/pdf.h"),
    ("folder with no arrows", {"render/r.cpp": "int r;\n"}, 1, "src/render/: folder missing"),
]


def main():
    failed = 0
    for what, extra, code, text in CASES:
        rc, out = run({**CLEAN, **extra})
        if rc != code or text not in out:
            failed += 1
            print(f"FAIL {what}: exit {rc}, output:\n{out}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
