#!/usr/bin/python3
"""Path points of Type 1 glyphs read independently with fontTools.

  type1_outline_oracle.py FONT NAME...   per glyph: name moves lines curves width
"""
import sys

from fontTools.pens.basePen import AbstractPen
from fontTools.t1Lib import T1Font


class CountingPen(AbstractPen):
    def __init__(self):
        self.moves = self.lines = self.curves = 0

    def moveTo(self, pt):
        self.moves += 1

    def lineTo(self, pt):
        self.lines += 1

    def curveTo(self, *points):
        # A run of n points holds n // 3 cubic segments.
        self.curves += len(points) // 3

    def qCurveTo(self, *points):
        raise SystemExit("quadratic segment in a Type 1 glyph")

    def closePath(self):
        pass

    def endPath(self):
        pass

    def addComponent(self, name, transform):
        raise SystemExit("component in a Type 1 glyph")


def main(path, names):
    font = T1Font(path)
    font.parse()
    charstrings = font.font["CharStrings"]
    for name in names:
        pen = CountingPen()
        cs = charstrings[name]
        cs.draw(pen)
        print(name, pen.moves, pen.lines, pen.curves, cs.width)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
