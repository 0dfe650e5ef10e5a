#!/usr/bin/env python3
"""Prints the Group 4 (T.6) strips that the JBIG2 tests wrap in MMR-coded
regions, as C++ string literals. Each bitmap is drawn here as a PBM (1 =
black, as in JBIG2), turned into a one-strip Group 4 TIFF by ImageMagick
and its strip bytes cut out of the TIFF."""
import struct
import subprocess
import sys


def pbm(rows):
    h, w = len(rows), len(rows[0])
    out = b"P4\n%d %d\n" % (w, h)
    for r in rows:
        bits = "".join("1" if c == "#" else "0" for c in r).ljust((w + 7) // 8 * 8, "0")
        out += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return out


def g4_strip(rows):
    tif = subprocess.run(["convert", "pbm:-", "-compress", "Group4", "-define",
                          "tiff:rows-per-strip=%d" % len(rows), "tif:-"],
                         input=pbm(rows), capture_output=True, check=True).stdout
    assert tif[:4] == b"II*\0"
    ifd = struct.unpack_from("<I", tif, 4)[0]
    tags = {}
    for i in range(struct.unpack_from("<H", tif, ifd)[0]):
        tag, typ, count, value = struct.unpack_from("<HHII", tif, ifd + 2 + 12 * i)
        if typ == 3 and count == 1:
            value &= 0xFFFF
        tags[tag] = (count, value)
    assert tags[259][1] == 4 and tags[262][1] == 0 and tags[273][0] == 1  # G4, min-is-white, one strip
    return tif[tags[273][1]:tags[273][1] + tags[279][1]]


def page():
    # 64 x 40: a frame, a filled block, a diagonal and a dotted row.
    rows = []
    for y in range(40):
        r = ""
        for x in range(64):
            on = x in (0, 63) or y in (0, 39)
            on |= 6 <= x < 26 and 6 <= y < 20
            on |= abs(x - 30 - y) < 2 and y > 2
            on |= y == 30 and x % 4 < 2
            r += "#" if on else "."
        rows.append(r)
    return rows


def patterns():
    # Two 4 x 4 patterns side by side: 0 white, 1 black but for one corner.
    return ["....####"] * 3 + ["....###."]


def grid():
    # 16 x 10 cells: a checkerboard of 2 x 2 cells with a black bar.
    return ["".join("#" if ((x // 2 + y // 2) % 2 == 0 or y == 8) else "." for x in range(16))
            for y in range(10)]


def literal(name, data):
    hexed = "".join("\\x%02X" % b for b in data)
    lines = [hexed[i:i + 96] for i in range(0, len(hexed), 96)]
    print("// %s (%d bytes)" % (name, len(data)))
    print("const std::string k%s(\n%s,\n    %d);" % (name, "\n".join('    "%s"' % l for l in lines), len(data)))


if __name__ == "__main__":
    literal("PageStrip", g4_strip(page()))
    literal("PatternStrip", g4_strip(patterns()))
    literal("GridStrip", g4_strip(grid()))
    sys.exit(0)
