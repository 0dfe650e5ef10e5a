#!/usr/bin/env python3
"""Fails when the public headers or the README disagree with the library.

Public headers are include/zorva.h and every *.h under include/zorva/. Each
problem is printed as one line naming its file and line:
- an export of the library that no header declares, or that two headers
  declare (a declaration is a ZORVA_API line naming the function; each
  header counts for its own text, so the umbrella zorva.h declares nothing
  by including the others), and a ZORVA_API function the library lacks;
- a header that does not compile on its own, included twice so that a
  missing include guard shows, as C99 and as C++20 with -Wall -Wextra
  -Werror (and, in C, -Wstrict-prototypes: "f()" there declares no
  parameter list at all);
- a header that includes the library's own headers (src/) or anything that
  is neither public nor a standard C header;
- a README that calls something missing which the library exports, calls
  a family built that has no export, names an export the library lacks,
  or keeps quiet about a family of tests/check_exports.sh: each one without
  an export must be called missing, each one with exports built.

The README is read by these conventions:
- In the intro (the text before the first "## " heading), a clause (ended by
  "." or ";") that says "built" lists the built families as `xyz*`, and a
  clause that says "still to come" lists the missing ones.
- In the list that follows "Whole export families that do not exist yet",
  "no `tbl*`" calls a whole family missing and "no `vwrShowFileW`" one
  export. A line that lacks its own prefix (barcodes inside the document
  family, say) says "within `pdf*`" instead, and that family must exist.
- Any other export named in the README (`pdfCloseAndSignFile`, or a prefix
  such as rasCreatePageCache*) must be exported.
Usage: check_public_headers.py ROOT LIBRARY CC CXX
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

DIRECTIVE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
API = re.compile(r"\bZORVA_API\b")
COMPILER_ERROR = re.compile(r"^(.+?):(\d+):(?:\d+:)?\s*(?:fatal )?error:\s*(.*)$")
# What a public header may take from the system: the C library and nothing else.
C_HEADERS = {
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h",
    "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h", "stdbool.h",
    "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "stdnoreturn.h", "string.h", "tgmath.h", "time.h",
    "uchar.h", "wchar.h", "wctype.h",
}
LANGUAGES = (("C99", "c", "-std=c99", ["-Wstrict-prototypes"]), ("C++20", "c++", "-std=c++20", []))


def public_headers(root):
    include = os.path.join(root, "include")
    found = [os.path.join(include, "zorva.h")] if os.path.isfile(os.path.join(include, "zorva.h")) else []
    for dirpath, _, files in os.walk(os.path.join(include, "zorva")):
        found += [os.path.join(dirpath, f) for f in files if f.endswith(".h")]
    return sorted(found)


def declarations(path):
    """(name, line) of every function a header declares with ZORVA_API."""
    text = open(path, encoding="utf-8", errors="replace").read()
    # Comments become blanks of the same shape, so offsets still give lines.
    text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    out = []
    for m in API.finditer(text):
        line_start = text.rfind("\n", 0, m.start()) + 1
        if text[line_start:m.start()].lstrip().startswith("#"):
            continue  # the macro's own definition
        paren = text.find("(", m.end())
        names = list(re.finditer(r"[A-Za-z_]\w*", text[m.end():paren])) if paren > 0 else []
        if names:
            at = m.end() + names[-1].start()
            out.append((names[-1].group(0), text.count("\n", 0, at) + 1))
    return out


def declaration_problems(root, headers, exports):
    found = []
    first = {}  # name -> "file:line" of the first header that declares it
    for path in headers:
        rel = os.path.relpath(path, root)
        seen_here = set()
        for name, line in declarations(path):
            where = f"{rel}:{line}"
            if name not in exports:
                found.append(f"{where}: declares {name}, which the library does not export")
            if name in seen_here:
                continue
            seen_here.add(name)
            if name in first:
                found.append(f"{where}: {name} is declared again (first in {first[name]})")
            else:
                first[name] = where
    for name in sorted(set(exports) - set(first)):
        found.append(f"libzorva.so: {name} is exported, but no public header declares it")
    return found


def include_problems(root, headers):
    include = os.path.join(root, "include")
    src = os.path.realpath(os.path.join(root, "src"))
    found = []
    for path in headers:
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = DIRECTIVE.match(line)
                if not m:
                    continue
                quoted, name = m.group(1) == '"', m.group(2)
                where = f"{rel}:{number}"
                # Where the compiler finds it: beside the header (quoted
                # includes only), then in include/.
                places = ([os.path.dirname(path)] if quoted else []) + [include]
                hits = [os.path.realpath(os.path.join(p, name)) for p in places]
                hit = next((h for h in hits if os.path.isfile(h)), None)
                in_src = os.path.isfile(os.path.join(src, name)) or any(
                    h.startswith(src + os.sep) for h in hits)
                if hit and hit.startswith(os.path.realpath(include) + os.sep):
                    continue
                if in_src:
                    found.append(f"{where}: includes the library's own header {name}")
                elif quoted or name not in C_HEADERS:
                    found.append(f"{where}: includes {name}, which is neither public nor a standard C header")
    return found


def compile_problems(root, headers, cc, cxx):
    include = os.path.join(root, "include")

    def attempt(job):
        path, (label, lang, std, extra) = job
        name = os.path.relpath(path, include).replace(os.sep, "/")
        unit = f'#include "{name}"\n#include "{name}"\n'
        compiler = cc if lang == "c" else cxx
        command = [compiler, std, "-Wall", "-Wextra", "-Werror", *extra, "-fsyntax-only", "-I", include,
                   "-x", lang, "-"]
        r = subprocess.run(command, input=unit, capture_output=True, text=True,
                           env={**os.environ, "LC_ALL": "C"})  # plain quotes in the messages
        if r.returncode == 0:
            return None
        where = f"{os.path.relpath(path, root)}:1"
        why = (r.stderr.strip().splitlines() or ["no message"])[0]
        for line in r.stderr.splitlines():
            m = COMPILER_ERROR.match(line)
            if m:
                file = m.group(1)
                if file != "<stdin>" and os.path.isfile(file):
                    where = f"{os.path.relpath(file, root)}:{m.group(2)}"
                why = m.group(3)
                break
        return f"{where}: {name} does not compile alone as {label}: {why}"

    jobs = [(path, lang) for path in headers for lang in LANGUAGES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        return [r for r in pool.map(attempt, jobs) if r]


def export_units(root):
    """The families tests/check_exports.sh lets through: prefixes and single exports."""
    text = open(os.path.join(root, "tests", "check_exports.sh"), encoding="utf-8").read()
    prefixes = re.search(r"\^\(([a-z|]+)\)", text)
    singles = re.findall(r"\^(\w+)\$", text)
    if not prefixes:
        raise SystemExit("tests/check_exports.sh: no list of export prefixes found")
    return prefixes.group(1).split("|"), singles


def readme_problems(root, exports):
    prefixes, singles = export_units(root)
    path = os.path.join(root, "README.md")
    lines = open(path, encoding="utf-8").read().split("\n")
    text = "\n".join(lines)

    def line_of(offset):
        return text.count("\n", 0, offset) + 1

    ordered = sorted(exports)

    def members(name):
        """The exports a README name stands for: a family `pdf*`, a prefix pdfRender*, or one export."""
        if not name.endswith("*"):
            return [name] if name in exports else []
        stem = name[:-1]
        # A family's stem is followed by the export's own name, as check_exports.sh has it.
        return [e for e in ordered
                if e.startswith(stem) and (len(stem) > 3 or re.match(r"[A-Z0-9_]", e[3:4]))]

    found = []
    built, missing = {}, {}  # name as written (`pdf*` as "pdf*") -> README line

    intro_end = next((i for i, l in enumerate(lines) if l.startswith("## ")), len(lines))
    intro = "\n".join(lines[:intro_end])
    intro_line = 1
    for clause in re.finditer(r"(?:[^;.]|\.(?!\s|$))+", intro):
        words = clause.group(0)
        soon, done = re.search(r"still\s+to\s+come", words, re.I), re.search(r"\bbuilt\b", words, re.I)
        into = missing if soon else built if done else None
        if into is None:
            continue
        for m in re.finditer(r"`([a-z]{3}\*)`", words):
            into.setdefault(m.group(1), line_of(clause.start() + m.start()))
            if into is built:
                intro_line = line_of(clause.start() + done.start())

    head = next((i for i, l in enumerate(lines) if "Whole export families that do not exist yet" in l), None)
    list_line = head + 1 if head is not None else 1
    # With every family built the README has no such list; an export it
    # still calls missing is then caught by the checks below.
    if head is not None:
        bullets, i = [], head + 1
        while i < len(lines) and not lines[i].startswith(("- ", "#")):
            i += 1  # the rest of the lead-in sentence
        while i < len(lines) and (lines[i].startswith("- ") or (bullets and lines[i].startswith(" ")
                                                                 and lines[i].strip())):
            if lines[i].startswith("- "):
                bullets.append([i + 1, lines[i]])
            else:
                bullets[-1][1] += "\n" + lines[i]
            i += 1
        if not bullets:
            found.append(f"README.md:{list_line}: the list of missing families has no lines")
        for number, bullet in bullets:
            names = re.findall(r"\bno\s+`([^`]+)`", bullet, re.I)
            within = re.findall(r"\bwithin\s+`([a-z]{3}\*)`", bullet)
            for name in names:
                if re.fullmatch(r"[a-z]{3}\*|[a-z]{3}[A-Z0-9_]\w*", name):
                    missing.setdefault(name, number)
                else:
                    found.append(f"README.md:{number}: `{name}` is neither a family (`tbl*`) nor an export")
            for name in within:
                built.setdefault(name, number)
            if not names and not within:
                found.append(f"README.md:{number}: names neither what is missing (no `tbl*`, no"
                             " `vwrShowFileW`) nor the family it lies within (within `pdf*`)")

    for name, number in sorted(missing.items(), key=lambda kv: kv[1]):
        have = members(name)
        if have:
            more = f" and {len(have) - 1} more" if len(have) > 1 else ""
            found.append(f"README.md:{number}: calls `{name}` missing, but the library exports"
                         f" {have[0]}{more}")
    for name, number in sorted(built.items(), key=lambda kv: kv[1]):
        if not members(name):
            found.append(f"README.md:{number}: calls `{name}` built, but the library exports nothing in it")

    # (as the README would name it, its family)
    units = [(f"{p}*", f"{p}*") for p in prefixes] + [(s, f"{s[:3]}*") for s in singles]
    for unit, family in units:
        have = members(unit)
        if not have and unit not in missing and family not in missing:
            found.append(f"README.md:{list_line}: the library exports nothing in `{unit}`"
                         " (tests/check_exports.sh), but the README does not call it missing")
        if have and family not in built:
            found.append(f"README.md:{intro_line}: the library exports {have[0]}, but the intro does not call"
                         f" `{family}` built")

    # Every other export the README names must be there to use.
    shape = "|".join(sorted(set(prefixes) | {s[:3] for s in singles}))
    mention = re.compile(rf"`([a-z]{{3}}\*)`|\b((?:{shape})[A-Z][A-Za-z0-9_]*\*?)")
    for m in mention.finditer(text):
        name = m.group(1) or m.group(2)
        if name in missing or name in built:
            continue  # judged above
        if not members(name):
            found.append(f"README.md:{line_of(m.start())}: names {name}, which the library does not export")
    return sorted(set(found), key=found.index)


def problems(root, exports, cc, cxx):
    exports = set(exports)
    headers = public_headers(root)
    return (declaration_problems(root, headers, exports) + include_problems(root, headers)
            + compile_problems(root, headers, cc, cxx) + readme_problems(root, exports))


SCRATCH = {
    "src/document/doc.h": "#pragma once\n",
    "tests/check_exports.sh": "grep -Ev '^(pdf|fnt|tbl)[A-Z0-9_]|^vwrShowFileW$'\n",
    "include/zorva.h": '#ifndef Z_H\n#define Z_H\n#include "zorva/pdf.h"\n#include "zorva/fnt.h"\n#endif\n',
    "include/zorva/common.h": "#ifndef Z_COMMON_H\n#define Z_COMMON_H\n#include <stdint.h>\n"
    '#ifdef __cplusplus\n#define ZORVA_API extern "C"\n#else\n#define ZORVA_API\n#endif\n#endif\n',
    "include/zorva/document.h": '#ifndef Z_DOC_H\n#define Z_DOC_H\n#include "common.h"\n'
    "typedef struct ZorvaBox { double x; } ZorvaBox;\n/* ZORVA_API pdfInComment(void) is no declaration. */\n"
    "ZORVA_API int32_t pdfOpenA(const char* path);\n"
    "ZORVA_API int32_t pdfOpenW(const uint16_t* path);\n#endif\n",
    "include/zorva/forms.h": '#ifndef Z_FORMS_H\n#define Z_FORMS_H\n#include "document.h"\n'
    "ZORVA_API int32_t\n    pdfFieldBox(ZorvaBox* box);\n#endif\n",
    "include/zorva/pdf.h": '#ifndef Z_PDF_H\n#define Z_PDF_H\n#include "document.h"\n'
    '#include "zorva/forms.h"\n#endif\n',
    "include/zorva/fnt.h": "#ifndef Z_FNT_H\n#define Z_FNT_H\n#include <stddef.h>\n#include \"common.h\"\n"
    "ZORVA_API int32_t fntWidth(void);\n#endif\n",
    "README.md": "# Scratch\n\n"
    "Its families: `pdf*` and `fnt*` are built; `tbl*` and `vwr*` are still to come.\n"
    "The `pdf*` headers are many. `pdfOpenW` opens.\n\n## What it does not do yet\n\n"
    "Whole export families that do not exist yet, one line each\n(or the family they lie within):\n\n"
    "- Tables: no `tbl*` exports.\n"
    "- Barcodes (within `pdf*`): none are drawn.\n- Viewer: no\n  `vwrShowFileW`.\n\nWithin what exists:\n\n"
    "- Fonts: few.\n",
}
SCRATCH_EXPORTS = ["pdfOpenA", "pdfOpenW", "pdfFieldBox", "fntWidth"]


def self_check(cc, cxx):
    """The check on scratch trees: a clean one, then one breach each."""
    readme = SCRATCH["README.md"]
    cases = [
        # (what, changed files, exports, texts the reports must hold, one per report)
        ("clean tree", {}, SCRATCH_EXPORTS, []),
        ("export declared twice", {"include/zorva/fnt.h": SCRATCH["include/zorva/fnt.h"].replace(
            "#endif", "ZORVA_API int32_t pdfOpenA(const char* path);\n#endif")}, SCRATCH_EXPORTS,
         ["include/zorva/fnt.h:6: pdfOpenA is declared again (first in include/zorva/document.h:6)"]),
        ("export declared nowhere", {}, SCRATCH_EXPORTS + ["pdfCloseA"],
         ["libzorva.so: pdfCloseA is exported, but no public header declares it"]),
        ("declaration the library lacks", {}, ["pdfOpenA", "pdfFieldBox", "fntWidth"],
         ["include/zorva/document.h:7: declares pdfOpenW, which the library does not export",
          "README.md:4: names pdfOpenW, which the library does not export"]),
        ("header that includes src/", {"include/zorva/fnt.h": SCRATCH["include/zorva/fnt.h"].replace(
            "<stddef.h>", '"document/doc.h"')}, SCRATCH_EXPORTS,
         ["include/zorva/fnt.h:3: includes the library's own header document/doc.h",
          "include/zorva/fnt.h:3: zorva/fnt.h does not compile alone as C99",
          "include/zorva/fnt.h:3: zorva/fnt.h does not compile alone as C++20",
          "include/zorva/fnt.h:3: zorva.h does not compile alone as C99",
          "include/zorva/fnt.h:3: zorva.h does not compile alone as C++20"]),
        ("header that leans on another's type", {"include/zorva/forms.h": SCRATCH[
            "include/zorva/forms.h"].replace('#include "document.h"', '#include "common.h"')},
         SCRATCH_EXPORTS,
         ["include/zorva/forms.h:5: zorva/forms.h does not compile alone as C99",
          "include/zorva/forms.h:5: zorva/forms.h does not compile alone as C++20"]),
        ("header without a guard", {"include/zorva/document.h": SCRATCH["include/zorva/document.h"].replace(
            "#ifndef Z_DOC_H\n#define Z_DOC_H\n", "").replace("#endif\n", "")}, SCRATCH_EXPORTS,
         ["zorva/document.h does not compile alone as C99",
          "zorva/document.h does not compile alone as C++20",
          "zorva/pdf.h does not compile alone as C99", "zorva/pdf.h does not compile alone as C++20",
          "zorva.h does not compile alone as C99", "zorva.h does not compile alone as C++20"]),
        ("README calls an exported family missing", {"README.md": readme.replace(
            "- Tables", "- Fonts: no `fnt*` exports.\n- Tables")}, SCRATCH_EXPORTS,
         ["README.md:11: calls `fnt*` missing, but the library exports fntWidth"]),
        ("README calls a present export missing", {}, SCRATCH_EXPORTS + ["vwrShowFileW"],
         ["README.md:13: calls `vwrShowFileW` missing, but the library exports vwrShowFileW",
          "README.md:3: calls `vwr*` missing, but the library exports vwrShowFileW",
          "libzorva.so: vwrShowFileW is exported, but no public header declares it",
          "README.md:3: the library exports vwrShowFileW, but the intro does not call `vwr*` built"]),
        ("README silent on a family with no export", {"README.md": readme.replace(
            "- Tables: no `tbl*` exports.\n", "").replace("`tbl*` and ", "")}, SCRATCH_EXPORTS,
         ["README.md:8: the library exports nothing in `tbl*` (tests/check_exports.sh), but the README"]),
        ("README calls built a family with no export", {"README.md": readme.replace(
            "`fnt*` are built; `tbl*` and", "`fnt*` and `tbl*` are built;").replace(
            "- Tables: no `tbl*` exports.\n", "")}, SCRATCH_EXPORTS,
         ["README.md:3: calls `tbl*` built, but the library exports nothing in it",
          "README.md:8: the library exports nothing in `tbl*` (tests/check_exports.sh), but the README"]),
        ("README intro silent on an exported family", {"README.md": readme.replace(
            "`pdf*` and `fnt*` are built", "`pdf*` is built")}, SCRATCH_EXPORTS,
         ["README.md:3: the library exports fntWidth, but the intro does not call `fnt*` built"]),
        ("README line with no mark", {"README.md": readme.replace(
            "- Barcodes (within `pdf*`)", "- Barcodes")}, SCRATCH_EXPORTS,
         ["README.md:12: names neither what is missing"]),
    ]
    wrong = []
    for what, changed, exports, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in {**SCRATCH, **changed}.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text)
            got = problems(root, exports, cc, cxx)
        unmatched, missed = list(got), []
        for e in expected:
            hit = next((g for g in unmatched if e in g), None)
            if hit is None:
                missed.append(e)
            else:
                unmatched.remove(hit)
        if missed or unmatched:
            wrong.append(f"{what}: expected {expected}, got:\n  " + ("\n  ".join(got) or "(nothing)"))
    if wrong:
        print("the check itself is wrong; on its scratch trees:")
        print("\n".join(wrong))
        return False
    return True


def library_exports(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True)
    return [line.split()[-1].split("@")[0] for line in out.stdout.splitlines() if line.split()]


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1])
        return 2
    root, library, cc, cxx = sys.argv[1:]
    root = os.path.abspath(root)
    if not self_check(cc, cxx):
        return 1
    exports = library_exports(library)
    found = problems(root, exports, cc, cxx)
    headers = len(public_headers(root))
    verdict = f"{len(found)} problem(s) with the public headers or the README" if found else (
        f"{headers} public headers declare the {len(exports)} exports once each, compile alone as C99 and"
        " C++20 and include nothing of src/; the README's missing and built families match the library")
    print("\n".join(found + [verdict]))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
