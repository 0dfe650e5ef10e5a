"""Writes a small OpenType font with a CID-keyed CFF table whose CIDs differ
from its glyph ids: glyph 1 is CID 100 (a full-width box, mapped from "A"),
glyph 2 is CID 200 (a small box, mapped from "B"); .notdef draws nothing.

usage: make_cid_fixture.py OUT.otf
"""

import sys

from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen


def box(x0, y0, x1, y1, advance):
    pen = T2CharStringPen(advance, None)
    if x1 > x0:
        pen.moveTo((x0, y0))
        pen.lineTo((x1, y0))
        pen.lineTo((x1, y1))
        pen.lineTo((x0, y1))
        pen.closePath()
    return pen.getCharString()


order = [".notdef", "cid00100", "cid00200"]
glyphs = {".notdef": box(0, 0, 0, 0, 500), "cid00100": box(0, 0, 1000, 700, 1000),
          "cid00200": box(450, 300, 550, 400, 1000)}
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({ord("A"): "cid00100", ord("B"): "cid00200"})
fb.setupCFF("CidFixture-Regular", {"FullName": "CidFixture"}, glyphs, {})
fb.setupHorizontalMetrics({".notdef": (500, 0), "cid00100": (1000, 0), "cid00200": (1000, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "CidFixture", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
fb.setupPost()

# Turn the name-keyed table into a CID-keyed one: the glyph names cidNNNNN
# become the charset's CIDs.
top = fb.font["CFF "].cff.topDictIndex[0]
top.ROS = ("Adobe", "Identity", 0)
top.CIDCount = 201
fd = FontDict()
fd.Private = top.Private
fd.FontName = "CidFixture-Regular"
fds = FDArrayIndex()
fds.append(fd)
top.FDArray = fds
select = FDSelect()
select.format = 3
select.gidArray = [0] * len(order)
top.FDSelect = select
del top.Private
fb.save(sys.argv[1])
