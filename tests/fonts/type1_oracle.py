#!/usr/bin/python3
"""Independent reading of Type 1 programs and AFM files with fontTools.

  type1_oracle.py glyphs FONT   one line per glyph: name advance
  type1_oracle.py afm FILE      header metrics, then code width name per glyph
"""
import sys


def glyphs(path):
    from fontTools.t1Lib import T1Font
    from fontTools.pens.basePen import NullPen
    font = T1Font(path)
    font.parse()
    charstrings = font.font["CharStrings"]
    for name in charstrings.keys():
        cs = charstrings[name]
        cs.draw(NullPen())
        print(name, cs.width)


def afm(path):
    from fontTools import afmLib
    metrics = afmLib.AFM(path)
    print("Ascender", getattr(metrics, "Ascender", 0))
    print("Descender", getattr(metrics, "Descender", 0))
    print("CapHeight", getattr(metrics, "CapHeight", 0))
    print("ItalicAngle", round(float(getattr(metrics, "ItalicAngle", 0))))
    print("FontBBox", *metrics.FontBBox)
    for name, (code, width, _box) in metrics._chars.items():
        print("C", code, width, name)


if __name__ == "__main__":
    {"glyphs": glyphs, "afm": afm}[sys.argv[1]](sys.argv[2])
