"""Compares the outlines of glyphs in a CFF subset with those of its source.

usage: cff_outline_check.py SUBSET.cff SOURCE.cff GLYPH...

Both are bare CFF programs. A CID-keyed subset reaches a source glyph by
the CID equal to the source's glyph id; a name-keyed one keeps glyph ids.
fontTools draws every glyph through its own subroutines. Prints
"OK <global subroutines> <local subroutines per font DICT>" or the faults.
"""

import io
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen


def load(path):
    fonts = CFFFontSet()
    fonts.decompile(io.BytesIO(open(path, "rb").read()), None)
    return fonts


def outline(top, index):
    pen = RecordingPen()
    top.CharStrings.charStringsIndex[index].draw(pen)
    return pen.value


def local_counts(top):
    privates = [fd.Private for fd in top.FDArray] if hasattr(top, "FDArray") else [top.Private]
    return [len(p.Subrs) if hasattr(p, "Subrs") else 0 for p in privates]


def main():
    subset, source = load(sys.argv[1]), load(sys.argv[2])
    sub, src = subset.topDictIndex[0], source.topDictIndex[0]
    faults = []
    for glyph in map(int, sys.argv[3:]):
        if hasattr(sub, "ROS"):
            names = list(sub.charset)
            name = ".notdef" if glyph == 0 else "cid%05d" % glyph
            if name not in names:
                faults.append("glyph %d is missing" % glyph)
                continue
            index = names.index(name)
        else:
            index = glyph
        if outline(sub, index) != outline(src, glyph):
            faults.append("outline of glyph %d differs" % glyph)
    if faults:
        print("\n".join(faults))
        sys.exit(1)
    print("OK %d %s" % (len(subset.GlobalSubrs), ",".join(map(str, local_counts(sub)))))


main()
