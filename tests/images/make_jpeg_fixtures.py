#!/usr/bin/python3
"""Writes the JPEG files the JPEG decoder tests read, made by independent tools.

    make_jpeg_fixtures.py OUTDIR              the test fixtures
    make_jpeg_fixtures.py --fuzz-seeds OUTDIR small seeds for the fuzz target

Every file is jdec_NAME.jpg. Files the decoder must read come with
jdec_NAME.ppm, the decode of `djpeg -dct float -nosmooth -rgb` (binary PPM),
and are listed in jdec_good.txt, one NAME per line; those of them djpeg warns
about (damaged data it still shows) are listed in jdec_damaged.txt as well.
Files it must refuse are listed in jdec_refused.txt. Most come from cjpeg over a photo-like PPM that
PIL draws; where no tool writes a case (12-bit and lossless frame types, an
Adobe transform on component ids 1 to 3, a missing restart marker) a cjpeg
file is patched byte by byte, and the patch is checked so that a tool that
wrote something else fails loudly instead of testing nothing.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image


def photo(w, h):
    """Smooth gradients, a few hard edges and some texture, like a photo."""
    im = Image.new("RGB", (w, h))
    px = []
    for y in range(h):
        for x in range(w):
            r = 128 + 100 * math.sin(x / 9.0) * math.cos(y / 13.0)
            g = 40 + 180 * x / max(w - 1, 1)
            b = 200 - 150 * y / max(h - 1, 1)
            if (x // 11 + y // 7) % 5 == 0:  # hard-edged patches
                r, g, b = 250 - g / 2, 20, b / 3
            t = ((x * 7919 + y * 104729) % 61) - 30  # texture
            px.append(tuple(max(0, min(255, int(v + t * 0.6))) for v in (r, g, b)))
    im.putdata(px)
    return im


def run(argv, allow=b"", damaged=False):
    """Standard output; with damaged, djpeg's warnings (status 2) are expected."""
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if damaged:
        if done.returncode != 2 or not done.stderr:
            sys.exit("%s did not warn: %s" % (" ".join(argv), done.stderr.decode(errors="replace")))
        return done.stdout
    if done.returncode != 0 or (done.stderr and done.stderr.strip() != allow):
        sys.exit("%s failed: %s" % (" ".join(argv), done.stderr.decode(errors="replace")))
    return done.stdout


def segments(data):
    """(marker, start, end) of each header segment up to the first scan."""
    out, pos = [], 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            sys.exit("not a marker at %d" % pos)
        marker = data[pos + 1]
        n = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        out.append((marker, pos, pos + 2 + n))
        if marker == 0xDA:
            break
        pos += 2 + n
    return out


def find(data, marker):
    for m, start, end in segments(data):
        if m == marker:
            return start, end
    sys.exit("marker %02X missing" % marker)


def frame_marker(data):
    for m, start, _ in segments(data):
        if 0xC0 <= m <= 0xCF and m not in (0xC4, 0xC8, 0xCC):
            return m, start
    sys.exit("no frame header")


def patched(data, at, value):
    return data[:at] + bytes([value]) + data[at + 1:]


class Maker:
    def __init__(self, out, work):
        self.out, self.work = out, work
        self.good, self.refused, self.damaged = [], [], []
        self.sources = {}

    def source(self, w, h):
        if (w, h) not in self.sources:
            path = os.path.join(self.work, "photo_%dx%d.ppm" % (w, h))
            photo(w, h).save(path)
            self.sources[(w, h)] = path
        return self.sources[(w, h)]

    def path(self, name, ext="jpg"):
        return os.path.join(self.out, "jdec_%s.%s" % (name, ext))

    def cjpeg(self, name, flags, w, h, allow=b""):
        run(["cjpeg"] + flags + ["-outfile", self.path(name), self.source(w, h)], allow)
        return open(self.path(name), "rb").read()

    def keep(self, name, data, expect_frame=None, damaged=False):
        """A file the decoder reads, with djpeg's decode beside it (in RGB:
        djpeg converts CMYK to RGB only when RGB is not asked for by name)."""
        if expect_frame is not None and frame_marker(data)[0] != expect_frame:
            sys.exit("%s: frame type %02X" % (name, frame_marker(data)[0]))
        with open(self.path(name), "wb") as f:
            f.write(data)
        four = data[frame_marker(data)[1] + 9] == 4
        ppm = run(["djpeg", "-dct", "float", "-nosmooth"] + ([] if four else ["-rgb"]) + ["-pnm", self.path(name)],
                  damaged=damaged)
        if not ppm.startswith(b"P6"):
            sys.exit("%s: djpeg wrote no PPM" % name)
        with open(self.path(name, "ppm"), "wb") as f:
            f.write(ppm)
        self.good.append(name)
        if damaged:
            self.damaged.append(name)

    def refuse(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        self.refused.append(name)


def make(out, work):
    m = Maker(out, work)
    W, H = 131, 77  # neither side a multiple of 8 or 16
    for name, flags in [
        ("s444", ["-sample", "1x1"]),
        ("s422", ["-sample", "2x1"]),
        ("s420", ["-sample", "2x2"]),
        ("s440", ["-sample", "1x2"]),
        ("s411", ["-sample", "4x1"]),
        ("mixed", ["-sample", "2x2,1x2,2x1"]),
        ("grey", ["-grayscale"]),
        ("restart_rows", ["-restart", "1"]),
        ("restart_blocks", ["-restart", "3B"]),
        ("optimized", ["-optimize"]),
        ("q100", ["-quality", "100", "-sample", "1x1"]),
        ("rgb_ids", ["-rgb"]),
    ]:
        m.keep(name, m.cjpeg(name, flags, W, H), 0xC0)
    m.keep("odd_37x23", m.cjpeg("odd_37x23", ["-sample", "2x2"], 37, 23), 0xC0)
    m.keep("grey_odd_37x23", m.cjpeg("grey_odd_37x23", ["-grayscale", "-restart", "2B"], 37, 23), 0xC0)
    m.keep("tiny_1x1", m.cjpeg("tiny_1x1", [], 1, 1), 0xC0)
    m.keep("large_640x480", m.cjpeg("large_640x480", ["-sample", "2x2", "-restart", "5B"], 640, 480), 0xC0)

    # Quantisation values above 255 need 16-bit tables, which cjpeg writes
    # under an extended sequential frame header: read like baseline.
    coarse = b"Caution: quantization tables are too coarse for baseline JPEG"
    m.keep("q5_16bit_tables", m.cjpeg("q5_16bit_tables", ["-quality", "5"], W, H, coarse), 0xC1)
    base = open(m.path("s420"), "rb").read()

    # cjpeg -rgb writes ids R, G, B and an Adobe segment with transform 0.
    rgb = open(m.path("rgb_ids"), "rb").read()
    _, sof = frame_marker(rgb)
    start, end = find(rgb, 0xEE)
    if rgb[start + 4:start + 9] != b"Adobe" or rgb[start + 15] != 0:
        sys.exit("cjpeg -rgb wrote no Adobe transform 0")
    if any(rgb[sof + 10 + 3 * i] != c for i, c in enumerate(b"RGB")):
        sys.exit("cjpeg -rgb wrote other component ids")
    # Ids R, G, B alone (no Adobe segment) still mean RGB.
    m.keep("rgb_ids_no_adobe", rgb[:start] + rgb[end:])
    # Adobe transform 0 alone (ids 1, 2, 3) means RGB.
    ids123 = rgb
    for i in range(3):
        ids123 = patched(ids123, sof + 10 + 3 * i, i + 1)
    sos_start, _ = find(ids123, 0xDA)
    for i in range(3):
        ids123 = patched(ids123, sos_start + 5 + 2 * i, i + 1)
    m.keep("adobe0_ids123", ids123)
    # Adobe transform 1 over YCbCr data: converted.
    ycc = open(m.path("s444"), "rb").read()
    app14 = b"\xff\xee" + struct.pack(">H", 14) + b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 1)
    m.keep("adobe1", ycc[:2] + app14 + ycc[2:])

    _, sof = frame_marker(base)
    # A restart marker missing where one is due: the last one taken out.
    # djpeg warns and shows the blocks after it empty (grey).
    rst = open(m.path("restart_blocks"), "rb").read()
    last = max(rst.rfind(bytes([0xFF, 0xD0 + i])) for i in range(8))
    if last < find(rst, 0xDA)[1]:
        sys.exit("cjpeg -restart wrote no restart marker")
    m.keep("restart_missing", rst[:last] + rst[last + 2:], damaged=True)

    m.keep("progressive", m.cjpeg("progressive", ["-progressive"], W, H), 0xC2)

    # Refused: other coding processes and sample formats.
    m.refuse("arithmetic", m.cjpeg("arithmetic", ["-arithmetic"], W, H))
    if frame_marker(open(m.path("arithmetic"), "rb").read())[0] != 0xC9:
        sys.exit("cjpeg -arithmetic wrote no arithmetic frame")
    # No tool here writes 12-bit or lossless files: the frame header says so.
    m.refuse("precision12", patched(base, sof + 4, 12))
    m.refuse("precision12_sof1", patched(patched(base, sof + 1, 0xC1), sof + 4, 12))
    m.refuse("lossless", patched(base, sof + 1, 0xC3))
    # Components in separate scans (a sequential scan script, one per scan).
    script = os.path.join(work, "scans.txt")
    with open(script, "w") as f:
        f.write("0;\n1;\n2;\n")
    sep = m.cjpeg("separate_scans", ["-scans", script], W, H)
    if frame_marker(sep)[0] != 0xC0 or sep[find(sep, 0xDA)[0] + 4] != 1:
        sys.exit("cjpeg -scans wrote no single-component first scan")
    m.keep("separate_scans", sep)
    cmyk = Image.new("CMYK", (W, H), (10, 80, 160, 30))
    cmyk.save(m.path("cmyk"), "JPEG", quality=90)
    data = open(m.path("cmyk"), "rb").read()
    if data[frame_marker(data)[1] + 9] != 4:
        sys.exit("PIL wrote a CMYK JPEG without four components")
    m.keep("cmyk", data)

    with open(os.path.join(out, "jdec_good.txt"), "w") as f:
        f.write("\n".join(m.good) + "\n")
    with open(os.path.join(out, "jdec_refused.txt"), "w") as f:
        f.write("\n".join(m.refused) + "\n")
    with open(os.path.join(out, "jdec_damaged.txt"), "w") as f:
        f.write("\n".join(m.damaged) + "\n")


def fuzz_seeds(out):
    """A few small files (under 2 KB) covering the decoder's paths."""
    with tempfile.TemporaryDirectory() as work:
        m = Maker(work, work)
        for name, flags, w, h in [
            ("s420", ["-sample", "2x2", "-quality", "50"], 19, 11),
            ("s444_restart", ["-sample", "1x1", "-restart", "1B", "-quality", "50"], 9, 9),
            ("grey_optimized", ["-grayscale", "-optimize", "-quality", "50"], 21, 13),
            ("rgb", ["-rgb", "-quality", "50"], 8, 8),
            ("mixed", ["-sample", "2x2,1x2,2x1", "-quality", "40"], 17, 9),
            ("progressive", ["-progressive", "-quality", "50"], 19, 11),
            ("progressive_restart", ["-progressive", "-restart", "1B", "-quality", "40"], 9, 9),
        ]:
            data = m.cjpeg(name, flags, w, h)
            if len(data) >= 2048:
                sys.exit("seed %s is %d bytes" % (name, len(data)))
            with open(os.path.join(out, name + ".jpg"), "wb") as f:
                f.write(data)
        # Four components: plain Adobe CMYK (PIL) and YCCK (ImageMagick
        # writes CMYK so).
        photo(9, 7).convert("CMYK").save(os.path.join(out, "cmyk.jpg"), "JPEG", quality=50)
        run(["convert", m.source(9, 7), "-colorspace", "CMYK", "-quality", "50", os.path.join(out, "ycck.jpg")])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--fuzz-seeds":
        os.makedirs(sys.argv[2], exist_ok=True)
        fuzz_seeds(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as work:
        make(sys.argv[1], work)


if __name__ == "__main__":
    main()
