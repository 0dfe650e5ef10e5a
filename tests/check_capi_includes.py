#!/usr/bin/env python3
"""Fails when a test of the exports reaches past the public header.

Files in tests/capi/ may include "zorva.h", "zorva/...", standard and gtest
headers, helpers of tests/support/ that obey the same rule, and helpers of
their own folder, which are checked like the tests. Anything that names the
library's internals (src/) is reported with its file and line.
Usage: check_capi_includes.py ROOT   (ROOT holds src/ and tests/)
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def problems(root):
    tests = os.path.join(root, "tests")
    capi = os.path.join(tests, "capi")
    found = []
    checked = {}  # support header -> its own first problem, or ""

    def reason(path, folder, seen):
        """Why the file at path breaks the rule ("" when it does not), line by line."""
        out = []
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, name = m.group(1) == '"', m.group(2)
                where = f"{os.path.relpath(path, root)}:{number}"
                if name == "zorva.h" or name.startswith("zorva/"):
                    continue
                if quoted and "/" not in name and os.path.isfile(os.path.join(folder, name)):
                    if folder == capi:
                        continue  # a helper beside the test, checked on its own
                    name = "support/" + name
                if os.path.isfile(os.path.join(root, "src", name)):
                    out.append(f"{where}: includes the library's own header {name}")
                elif name.startswith("support/") and os.path.isfile(os.path.join(tests, name)):
                    if name not in checked and name not in seen:
                        sub = reason(os.path.join(tests, name), os.path.join(tests, "support"), seen | {name})
                        checked[name] = sub[0] if sub else ""
                    if checked.get(name):
                        out.append(f"{where}: {name} reaches past the public header ({checked[name]})")
                elif quoted:
                    out.append(f"{where}: includes {name}, which is neither public nor a test helper")
        return out

    for name in sorted(os.listdir(capi)):
        if name.endswith((".cpp", ".h")):
            found += reason(os.path.join(capi, name), capi, frozenset())
    return found


def self_check():
    """The rule itself on a scratch tree: one clean file, one of each kind of breach."""
    files = {
        "src/document/doc.h": "",
        # A library folder named like a standard header does not make the
        # standard header the library's.
        "src/vector/svg/x.h": "",
        "tests/support/ok.h": "#include <string>\n#include \"zorva.h\"\n",
        "tests/support/inner.h": '#include "deeper.h"\n',
        "tests/support/deeper.h": '#include "document/doc.h"\n',
        "tests/capi/helper.h": "#include <new>\n",
        "tests/capi/good_test.cpp": '#include <gtest/gtest.h>\n#include <vector>\n#include "helper.h"\n#include "support/ok.h"\n'
        '#include "zorva/pdf.h"\n',
        "tests/capi/bad_test.cpp": '#include "support/ok.h"\n#include "document/doc.h"\n'
        '#include <document/doc.h>\n#include "support/inner.h"\n#include "text/x.h"\n',
    }
    expected = [
        "tests/capi/bad_test.cpp:2: includes the library's own header document/doc.h",
        "tests/capi/bad_test.cpp:3: includes the library's own header document/doc.h",
        "tests/capi/bad_test.cpp:4: support/inner.h reaches past the public header",
        "tests/capi/bad_test.cpp:5: includes text/x.h, which is neither public nor a test helper",
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        got = problems(root)
    if len(got) != len(expected) or any(not g.startswith(e) for g, e in zip(got, expected)):
        print("the check itself is wrong; on its scratch tree it reported:")
        print("\n".join(got) or "(nothing)")
        return False
    return True


def main():
    if not self_check():
        return 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = problems(root)
    verdict = f"{len(found)} include(s) in tests/capi reach past the public header" if found else (
        "tests/capi: every include is public, standard or a test helper")
    print("\n".join(found + [verdict]))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
