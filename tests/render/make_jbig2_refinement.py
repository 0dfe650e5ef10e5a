#!/usr/bin/env python3
"""Prints the arithmetic-coded data of the JBIG2 refinement tests as C++
string literals, made by an MQ coder written after the decoders:
- generic refinement of the page of make_jbig2_strips.py into a second
  picture (the block hollowed, a second stroke and a bar added): each
  template, with and without typical prediction, with moved adaptive pixels;
- a symbol dictionary of two letters and text regions that place them, some
  refined to other sizes at moved positions, by either template;
- the halftone page of the strips refined to carry a hollow frame."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_jbig2_strips  # noqa: E402

QE = [(0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0), (0x0521, 5, 29, 0),
      (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0), (0x4801, 9, 14, 0), (0x3801, 10, 14, 0),
      (0x3001, 11, 17, 0), (0x2401, 12, 18, 0), (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1),
      (0x5401, 16, 14, 0), (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
      (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0), (0x1C01, 25, 22, 0),
      (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0), (0x1201, 29, 26, 0), (0x1101, 30, 27, 0),
      (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0), (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0),
      (0x02A1, 36, 33, 0), (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
      (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0), (0x0005, 45, 42, 0),
      (0x0001, 45, 43, 0), (0x5601, 46, 46, 0)]


class Mq:
    def __init__(self):
        self.a, self.c, self.ct = 0x8000, 0, 12
        self.out = bytearray([0])  # the byte before the first, dropped at the end
        self.index, self.mps = {}, {}

    def byteout(self):
        if self.out[-1] == 0xFF:
            self.out.append(self.c >> 20 & 0xFF)
            self.c &= 0xFFFFF
            self.ct = 7
        elif self.c < 0x8000000:
            self.out.append(self.c >> 19 & 0xFF)
            self.c &= 0x7FFFF
            self.ct = 8
        else:
            self.out[-1] += 1
            if self.out[-1] == 0xFF:
                self.c &= 0x7FFFFFF
                self.out.append(self.c >> 20 & 0xFF)
                self.c &= 0xFFFFF
                self.ct = 7
            else:
                self.out.append(self.c >> 19 & 0xFF)
                self.c &= 0x7FFFF
                self.ct = 8

    def renorm(self):
        while True:
            self.a = self.a << 1 & 0xFFFF
            self.c = self.c << 1 & 0xFFFFFFFF
            self.ct -= 1
            if self.ct == 0:
                self.byteout()
            if self.a & 0x8000:
                break

    def encode(self, cx, d):
        i = self.index.get(cx, 0)
        mps = self.mps.get(cx, 0)
        qe, nmps, nlps, switch = QE[i]
        self.a -= qe
        if d == mps:
            if self.a & 0x8000 == 0:
                if self.a < qe:
                    self.a = qe
                else:
                    self.c += qe
                self.index[cx] = nmps
                self.renorm()
            else:
                self.c += qe
        else:
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            if switch:
                self.mps[cx] = 1 - mps
            self.index[cx] = nlps
            self.renorm()

    def flush(self):
        temp = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= temp:
            self.c -= 0x8000
        self.c = self.c << self.ct & 0xFFFFFFFF
        self.byteout()
        self.c = self.c << self.ct & 0xFFFFFFFF
        self.byteout()
        if self.out[-1] != 0xFF:
            self.out.append(0xFF)
        self.out.append(0xAC)
        return bytes(self.out[1:])


def pixel(img, x, y):
    return img[y][x] if 0 <= y < len(img) and 0 <= x < len(img[0]) else 0


def context(template, cur, ref, x, y, dx, dy, at):
    g = lambda px, py: pixel(cur, px, py)
    r = lambda px, py: pixel(ref, px - dx, py - dy)
    if template == 0:
        bits = [g(x - 1, y), g(x + 1, y - 1), g(x, y - 1), g(x + at[0], y + at[1]),
                r(x + 1, y + 1), r(x, y + 1), r(x - 1, y + 1), r(x + 1, y), r(x, y), r(x - 1, y),
                r(x + 1, y - 1), r(x, y - 1), r(x + at[2], y + at[3])]
    else:
        bits = [g(x - 1, y), g(x + 1, y - 1), g(x, y - 1), g(x - 1, y - 1),
                r(x + 1, y + 1), r(x, y + 1), r(x + 1, y), r(x, y), r(x - 1, y), r(x, y - 1)]
    return sum(b << i for i, b in enumerate(bits))


def refine(target, ref, template, tpgron, dx=0, dy=0, at=(-1, -1, -1, -1), mq=None):
    """The coded bits of target (rows of 0/1) refined from ref; with mq the
    bits go on in that coder (for symbols of a text region)."""
    own = mq is None
    mq = mq or Mq()
    h, w = len(target), len(target[0])
    cur = [[0] * w for _ in range(h)]
    ltp = 0
    for y in range(h):
        if tpgron:
            uniform = []
            typical = True
            for x in range(w):
                around = {pixel(ref, x - dx + i, y - dy + j) for i in (-1, 0, 1) for j in (-1, 0, 1)}
                uniform.append(around.pop() if len(around) == 1 else None)
                if uniform[-1] is not None and uniform[-1] != target[y][x]:
                    typical = False
            # The decoders read the line's bit in the context of a centre
            # reference pixel alone (so numbered in the context above).
            mq.encode(0x100 if template == 0 else 0x40, ltp ^ int(typical))
            ltp = int(typical)
        for x in range(w):
            if tpgron and ltp and uniform[x] is not None:
                cur[y][x] = uniform[x]
                continue
            mq.encode(context(template, cur, ref, x, y, dx, dy, at), target[y][x])
            cur[y][x] = target[y][x]
    return mq.flush() if own else None


def bits(rows):
    return [[1 if c == "#" else 0 for c in r] for r in rows]


def refined(page):
    t = [row[:] for row in page]
    for y in range(len(t)):
        for x in range(len(t[0])):
            if 10 <= x < 22 and 9 <= y < 17:
                t[y][x] = 0
            if abs(x - 50 + y // 2) < 2 and 4 < y < 36:
                t[y][x] = 1
            if y == 34 and 40 <= x < 60:
                t[y][x] = 1
    return t



def encode_int(mq, name, v):
    """One value of an integer coder (its contexts named name); None: OOB."""
    prev = [1]
    def bit(b):
        mq.encode((name, prev[0]), b)
        p = prev[0]
        prev[0] = ((p << 1) | b) if p < 256 else ((((p << 1) | b) & 511) | 256)
    if v is None:
        s, mag = 1, 0
    else:
        s, mag = (1 if v < 0 else 0), abs(v)
    bit(s)
    for prefix, nbits, base in (([0], 2, 0), ([1, 0], 4, 4), ([1, 1, 0], 6, 20), ([1, 1, 1, 0], 8, 84),
                                ([1, 1, 1, 1, 0], 12, 340), ([1, 1, 1, 1, 1], 32, 4436)):
        if mag - base < (1 << nbits):
            for b in prefix: bit(b)
            for i in range(nbits - 1, -1, -1): bit((mag - base) >> i & 1)
            return
    raise ValueError(v)

def encode_id(mq, v, codelen):
    prev = 1
    for i in range(codelen - 1, -1, -1):
        b = v >> i & 1
        mq.encode(('IAID', prev), b)
        prev = prev << 1 | b

GBAT = ((3, -1), (-3, -1), (2, -2), (-2, -2))
def generic0(mq, img, at=GBAT):
    h, w = len(img), len(img[0])
    g = lambda x, y: pixel(img, x, y)
    for y in range(h):
        for x in range(w):
            bits = [g(x-1,y), g(x-2,y), g(x-3,y), g(x-4,y), g(x+at[0][0], y+at[0][1]),
                    g(x+2,y-1), g(x+1,y-1), g(x,y-1), g(x-1,y-1), g(x-2,y-1), g(x+at[1][0], y+at[1][1]),
                    g(x+at[2][0], y+at[2][1]), g(x+1,y-2), g(x,y-2), g(x-1,y-2), g(x+at[3][0], y+at[3][1])]
            mq.encode(('GB', sum(b << i for i, b in enumerate(bits))), img[y][x])

def symbol_dict(symbols):
    """A symbol dictionary of the bitmaps, by height classes, all exported."""
    mq = Mq()
    classes = {}
    for s in symbols: classes.setdefault(len(s), []).append(s)
    height = 0
    order = []
    for hc in sorted(classes):
        encode_int(mq, 'IADH', hc - height); height = hc
        width = 0
        for s in classes[hc]:
            encode_int(mq, 'IADW', len(s[0]) - width); width = len(s[0])
            generic0(mq, s)
            order.append(s)
        encode_int(mq, 'IADW', None)
    # Export flags: none not exported, then all exported.
    encode_int(mq, 'IAEX', 0)
    encode_int(mq, 'IAEX', len(symbols))
    return mq.flush(), order

def text_region(instances, nsyms, codelen, dsoffset=0, sbrat=(-1, -1, -1, -1), rtemplate=0):
    """instances: strips of (t, [(s, id, symbol bitmap, refinement or None)]);
    refinement: (rdw, rdh, rdx, rdy, target bitmap)."""
    mq = Mq()
    encode_int(mq, 'IADT', 0)  # STRIPT = 0
    stript = 0
    firsts = 0
    for t, row in instances:
        encode_int(mq, 'IADT', t - stript); stript = t
        curs = None
        for k, (s, sid, bm, ri) in enumerate(row):
            if k == 0:
                encode_int(mq, 'IAFS', s - firsts); firsts = s
            else:
                encode_int(mq, 'IADS', s - curs - dsoffset)
            curs = s
            encode_id(mq, sid, codelen)
            encode_int(mq, 'IARI', 1 if ri else 0)
            wi = len(bm[0])
            if ri:
                rdw, rdh, rdx, rdy, tg = ri
                assert len(tg[0]) == wi + rdw and len(tg) == len(bm) + rdh
                for name, v in (('IARDW', rdw), ('IARDH', rdh), ('IARDX', rdx), ('IARDY', rdy)):
                    encode_int(mq, name, v)
                refine(tg, bm, rtemplate, 0, dx=(rdw >> 1) + rdx, dy=(rdh >> 1) + rdy, at=sbrat, mq=mq)
                wi = len(tg[0])
            curs = curs + wi - 1
        encode_int(mq, 'IADS', None)
    return mq.flush()


def bm(rows):
    return [[1 if c == "#" else 0 for c in r] for r in rows]


A = bm([".#####.", "##...##", "#.....#", "#.....#", "#######", "#.....#", "#.....#", "#.....#", "#.....#"])
B = bm(["####.", "#...#", "#...#", "####.", "#...#", "#...#", "#...#", "#...#", "####."])
# A widened by two columns, with feet.
A2 = bm([".#######.", "##.....##", "#.......#", "#.......#", "#########", "#.......#", "#.......#", "#.......#",
         "##.....##"])
# B two rows taller, a bowl opened.
B2 = bm(["####.", "#...#", "#...#", "#....", "####.", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"])
# Two strips at T 4 and 22 of (S, symbol, its bitmap, refinement as RDW,
# RDH, RDX, RDY and the refined bitmap).
STRIPS = [(4, [(2, 0, A, None), (14, 0, A, (2, 0, 0, 0, A2)), (28, 1, B, None), (38, 1, B, (0, 2, 1, -1, B2))]),
          (22, [(6, 1, B, (0, 2, 0, 0, B2)), (20, 0, A, (2, 0, -1, 1, A2)), (40, 0, A, None)])]


def halftone():
    """The page the halftone test draws: its grid of the two patterns."""
    grid, pats = make_jbig2_strips.grid(), bits(make_jbig2_strips.patterns())
    return [[pats[y % 4][4 * (grid[y // 4][x // 4] == "#") + x % 4] for x in range(64)] for y in range(40)]


def framed(page):
    """page with a hollow frame over its middle."""
    t = [row[:] for row in page]
    for y in range(12, 28):
        for x in range(20, 44):
            t[y][x] = int(x in (20, 43) or y in (12, 27))
    return t


if __name__ == "__main__":
    page = bits(make_jbig2_strips.page())
    target = refined(page)
    for name, template, tpgron, at in [("Refine0", 0, 0, (-1, -1, -1, -1)), ("Refine0Typical", 0, 1, (2, -2, 1, 1)),
                                       ("Refine1", 1, 0, None), ("Refine1Typical", 1, 1, None)]:
        make_jbig2_strips.literal(name, refine(target, page, template, tpgron, at=at or (-1, -1, -1, -1)))
    make_jbig2_strips.literal("HalftoneFramed", refine(framed(halftone()), halftone(), 1, 0))
    make_jbig2_strips.literal("Letters", symbol_dict([A, B])[0])
    # SBDSOFFSET, the refinement's adaptive pixels and template.
    for name, args in [("Text0", (0, (-1, -1, -1, -1), 0)), ("Text0Moved", (2, (1, -1, -2, 1), 0)),
                       ("Text1", (-3, (-1, -1, -1, -1), 1))]:
        make_jbig2_strips.literal(name, text_region(STRIPS, 2, 1, *args))
    sys.exit(0)
