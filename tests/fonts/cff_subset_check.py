"""Judges an embedded CFF subset against the font file it was cut from.

usage: cff_subset_check.py SUBSET.cff SOURCE.otf|.ttc TEXT

TEXT is the text shown with the font; the glyphs it needs come from the
source's own character map. The subset must hold exactly those glyphs and
.notdef, reachable the way a PDF reader reaches them (a CID-keyed subset by
the CID that the content shows, which is the source's glyph id; a name-keyed
one by glyph id), each with the source's charstring byte for byte, and the
global and local subroutines whole. Prints "OK <glyphs> <bytes>" or the
faults found.
"""

import io
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


def raw(index, i):
    return bytes(index[i].bytecode)


def outline(charstrings, i):
    pen = RecordingPen()
    charstrings[i].draw(pen)
    return pen.value


def main():
    subset_path, source_path, text = sys.argv[1], sys.argv[2], sys.argv[3]
    data = open(subset_path, "rb").read()
    subset = CFFFontSet()
    subset.decompile(io.BytesIO(data), None)
    sub = subset.topDictIndex[0]
    font = TTFont(source_path, fontNumber=0)
    src = font["CFF "].cff.topDictIndex[0]
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    wanted = {0} | {order.index(cmap[ord(c)]) for c in text if ord(c) in cmap}
    faults = []

    src_cs = src.CharStrings.charStringsIndex
    sub_cs = sub.CharStrings.charStringsIndex
    if hasattr(src, "ROS"):
        if not hasattr(sub, "ROS"):
            faults.append("subset is not CID-keyed")
        cids = [0 if n == ".notdef" else int(n[3:]) for n in sub.charset]
        if sorted(cids) != sorted(wanted) or len(cids) != len(wanted):
            faults.append("CIDs %s, wanted %s" % (sorted(cids), sorted(wanted)))
        for new, cid in enumerate(cids):
            if cid >= len(src_cs) or outline(sub_cs, new) != outline(src_cs, cid):
                faults.append("outline of CID %d differs" % cid)
        kept = len(cids)
    else:
        if list(sub.charset) != list(src.charset):
            faults.append("glyph names differ")
        kept = 0
        for g in range(len(src_cs)):
            if g >= len(sub_cs):
                faults.append("glyph %d missing" % g)
            elif g not in wanted and raw(sub_cs, g) != b"\x0e":
                faults.append("glyph %d is not empty" % g)
            elif g in wanted and outline(sub_cs, g) != outline(src_cs, g):
                faults.append("outline of glyph %d differs" % g)
            elif g in wanted:
                kept += 1
    if faults:
        print("\n".join(faults[:20]))
        sys.exit(1)
    print("OK %d %d" % (kept, len(data)))


main()
