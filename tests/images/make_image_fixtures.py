#!/usr/bin/python3
"""Writes the image files the image tests read, made by independent tools.

    make_image_fixtures.py OUTDIR              the test fixtures
    make_image_fixtures.py --fuzz-seeds OUTDIR tiny seeds for the fuzz target

Every BMP is a 13 x 7 picture (rows need padding at every bit count), written
by PIL or ImageMagick where they can and by the small writer below where they
cannot (RLE4, 16-bit, top-down, hand-made run-length codes). Beside each BMP,
NAME.rgb holds PIL's decode of it as RGB, rows top-down: that is what a
loader must produce. JPEGs come from cjpeg and PIL, with header bytes patched
where a test needs a particular JFIF density or an Adobe segment.
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

W, H = 13, 7


def rgb_at(x, y):
    return ((x * 37 + y * 11) % 256, (y * 41 + 7) % 256, (x * y * 13 + 90) % 256)


def picture():
    im = Image.new("RGB", (W, H))
    im.putdata([rgb_at(x, y) for y in range(H) for x in range(W)])
    return im


def palette_colors(n):
    return [((i * 67) % 256, (i * 29 + 40) % 256, (255 - i * 13) % 256) for i in range(n)]


def index_picture(n):
    """A W x H plane of indexes below n with runs, alternations and noise."""
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            if x < 5:
                v = y % n  # a run
            elif x < 9:
                v = (y + x % 2 * 3) % n  # alternating pair
            else:
                v = (x * 7 + y * 5) % n  # no pattern
            row.append(v)
        rows.append(row)
    return rows


# PIL widens 5- and 6-bit fields by scaling (v * 255 / 31) where the loader
# repeats the high bits; both give the same byte for these levels only, so the
# 16-bit pictures use them.
LEVELS5 = [0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 14, 15, 18, 19, 23, 27, 31]
LEVELS6 = [0, 4, 9, 13, 15, 21, 24, 27, 31, 42, 45, 47, 63]


def level_picture(levels, x, y, salt):
    return levels[(x * 3 + y * 5 + salt) % len(levels)]


def bmp(width, height, bits, compression, pixel_data, palette=(), masks=(), ppm=(0, 0)):
    """A BMP with a 40-byte information header; height < 0 is top-down."""
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    extra = b"".join(struct.pack("<I", m) for m in masks)
    offset = 14 + 40 + len(extra) + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixel_data),
                       ppm[0], ppm[1], len(palette), 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    return head + info + extra + pal + pixel_data


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def direct_rows(width, height, pixel, bottom_up=True):
    order = range(height - 1, -1, -1) if bottom_up else range(height)
    return b"".join(pad4(b"".join(pixel(x, y) for x in range(width))) for y in order)


def bmp16(width, height, fields, masks):
    """16-bit pixels; fields(x, y) gives the (r, g, b) field values."""
    shifts = [(m & -m).bit_length() - 1 for m in masks]

    def pixel(x, y):
        v = sum(f << s for f, s in zip(fields(x, y), shifts))
        return struct.pack("<H", v)

    return bmp(width, height, 16, 3 if masks != (0x7C00, 0x3E0, 0x1F) else 0,
               direct_rows(width, height, pixel),
               masks=masks if masks != (0x7C00, 0x3E0, 0x1F) else ())


def rle_row(row, nibbles):
    """One row in run-length codes: encoded runs for repeats (and, with
    nibbles, for alternating pairs), absolute runs for the rest."""
    out = bytearray()
    x, n = 0, len(row)

    def run_length(i):
        j = i
        while j < n and row[j] == row[i] and j - i < 255:
            j += 1
        return j - i

    def pair_length(i):
        if not nibbles or i + 1 >= n:
            return 0
        j = i
        while j < n and row[j] == row[i + (j - i) % 2] and j - i < 254:
            j += 1
        return (j - i) // 2 * 2

    while x < n:
        r, p = run_length(x), pair_length(x)
        if r >= 3 or (nibbles and p >= 4):
            if r >= p:
                out += bytes([r, row[x] * 17 if nibbles else row[x]])
                x += r
            else:
                out += bytes([p, row[x] << 4 | row[x + 1]])
                x += p
            continue
        # Absolute run up to the next repeat; PIL drops the last pixel of an
        # odd absolute run of nibbles, so those stay even.
        j = x
        while j < n and run_length(j) < 3 and not (nibbles and pair_length(j) >= 4):
            j += 1
        count = j - x
        if nibbles and count % 2:
            count += 1 if x + count < n else -1
        if count < 3:
            for v in row[x:x + max(count, 1)]:
                out += bytes([1, v * 17 if nibbles else v])
            x += max(count, 1)
            continue
        values = row[x:x + count]
        if nibbles:
            data = bytes(values[i] << 4 | values[i + 1] for i in range(0, count, 2))
        else:
            data = bytes(values)
        out += bytes([0, count]) + data + b"\0" * (len(data) % 2)
        x += count
    return bytes(out)


def rle_bmp(rows, nibbles, palette, stream_tail=b"\0\1"):
    """rows are top-down index rows; the stream codes them bottom-up."""
    stream = b"".join(rle_row(r, nibbles) + b"\0\0" for r in reversed(rows)) + stream_tail
    return bmp(len(rows[0]), len(rows), 4 if nibbles else 8, 2 if nibbles else 1, stream, palette)


def rle8_by_hand(palette):
    """Hand-made codes: odd absolute runs and a row ended early. (No delta
    codes: PIL takes the two bytes after the pair that holds the offsets for
    them, so it is no judge of those.)"""
    n = len(palette)
    codes = bytearray()
    # File row 0 (bottom): encoded runs of 4, 3 and 6.
    codes += bytes([4, 1 % n, 3, 5 % n, 6, 2 % n, 0, 0])
    # File row 1: an absolute run of 5 (padded), then 8 encoded.
    codes += bytes([0, 5, 3, 4, 5, 6, 7, 0, 8, 8 % n, 0, 0])
    # File row 2: ends early (EOL after 7): the rest keeps index 0.
    codes += bytes([7, 9 % n, 0, 0])
    # File rows 3 to 6: absolute 13 (padded).
    for y in range(3, H):
        codes += bytes([0, 13]) + bytes((x + y) % n for x in range(13)) + b"\0" + b"\0\0"
    codes += b"\0\1"
    return bmp(W, H, 8, 1, bytes(codes), palette)


def run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def header_fields(data):
    bits, compression = struct.unpack_from("<HI", data, 28)
    height = struct.unpack_from("<i", data, 22)[0]
    return bits, compression, height


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def bmp_fixtures(out, work):
    pic = picture()
    made = {}

    # PIL: 1-bit, 8-bit palette, 24-bit (with a resolution), 32-bit.
    buf = io.BytesIO()
    pic.convert("1").save(buf, "BMP")
    made["bmp1"] = (buf.getvalue(), 1, 0)

    pal8 = palette_colors(91)
    p8 = Image.new("P", (W, H))
    p8.putpalette([c for rgb in pal8 for c in rgb])
    p8.putdata([(x * 7 + y * 13) % 91 for y in range(H) for x in range(W)])
    buf = io.BytesIO()
    p8.save(buf, "BMP")
    made["bmp8"] = (buf.getvalue(), 8, 0)

    buf = io.BytesIO()
    pic.save(buf, "BMP", dpi=(96, 150))
    made["bmp24"] = (buf.getvalue(), 24, 0)

    rgba = pic.copy()
    rgba.putalpha(Image.frombytes("L", (W, H), bytes((i * 19) % 256 for i in range(W * H))))
    buf = io.BytesIO()
    rgba.save(buf, "BMP")
    made["bmp32"] = (buf.getvalue(), 32, 0)

    # ImageMagick: 4-bit palette, and RLE8 from an 8-bit palette picture.
    p16 = Image.new("P", (W, H))
    pal16 = palette_colors(16)
    p16.putpalette([c for rgb in pal16 for c in rgb])
    p16.putdata([v for row in index_picture(16) for v in row])
    src16 = os.path.join(work, "p16.png")
    p16.save(src16)
    run(["convert", src16, "-type", "Palette", "BMP3:" + os.path.join(work, "bmp4.bmp")])
    made["bmp4"] = (open(os.path.join(work, "bmp4.bmp"), "rb").read(), 4, 0)

    src8 = os.path.join(work, "p8.png")
    p8.save(src8)
    run(["convert", src8, "-type", "Palette", "-compress", "RLE", "BMP3:" + os.path.join(work, "rle8.bmp")])
    made["bmp8_rle"] = (open(os.path.join(work, "rle8.bmp"), "rb").read(), 8, 1)

    # Neither tool writes these.
    made["bmp4_rle"] = (rle_bmp(index_picture(16), True, pal16), 4, 2)
    made["bmp8_rle_odd"] = (rle8_by_hand(palette_colors(20)), 8, 1)
    made["bmp16_555"] = (bmp16(W, H, lambda x, y: (level_picture(LEVELS5, x, y, 0),
                                                   level_picture(LEVELS5, x, y, 5),
                                                   level_picture(LEVELS5, x, y, 11)),
                               (0x7C00, 0x3E0, 0x1F)), 16, 0)
    made["bmp16_565"] = (bmp16(W, H, lambda x, y: (level_picture(LEVELS5, x, y, 3),
                                                   level_picture(LEVELS6, x, y, 1),
                                                   level_picture(LEVELS5, x, y, 8)),
                               (0xF800, 0x7E0, 0x1F)), 16, 3)
    made["bmp24_topdown"] = (bmp(W, -H, 24, 0, direct_rows(W, H, lambda x, y: bytes(rgb_at(x, y)[::-1]), False)),
                             24, 0)

    for name, (data, bits, compression) in made.items():
        got = header_fields(data)[:2]
        if got != (bits, compression):
            sys.exit("%s: made with bit count and compression %s, wanted %s" % (name, got, (bits, compression)))
        write(os.path.join(out, name + ".bmp"), data)
        decoded = Image.open(io.BytesIO(data)).convert("RGB")
        if decoded.size != (W, H):
            sys.exit("%s: PIL reads %s" % (name, decoded.size))
        write(os.path.join(out, name + ".rgb"), decoded.tobytes())


def patch_jfif(data, unit, x, y):
    if data[2:4] != b"\xff\xe0" or data[6:11] != b"JFIF\0":
        sys.exit("cjpeg wrote no JFIF segment first")
    return data[:13] + struct.pack(">BHH", unit, x, y) + data[18:]


def jpeg_fixtures(out, work):
    ppm = os.path.join(work, "pic.ppm")
    picture().save(ppm)
    for name, flags in (("baseline", []), ("progressive", ["-progressive"]), ("grey", ["-grayscale"])):
        jpg = os.path.join(out, "jpeg_%s.jpg" % name)
        run(["cjpeg", "-quality", "90"] + flags + ["-outfile", jpg, ppm])
    baseline = open(os.path.join(out, "jpeg_baseline.jpg"), "rb").read()

    buf = io.BytesIO()
    picture().convert("CMYK").save(buf, "JPEG", quality=90)
    cmyk = buf.getvalue()
    if b"Adobe" not in cmyk:
        sys.exit("PIL wrote a CMYK JPEG without an Adobe segment")
    write(os.path.join(out, "jpeg_cmyk_adobe.jpg"), cmyk)

    # A 3-component file that carries an Adobe segment (transform 1, YCbCr).
    app14 = b"\xff\xee" + struct.pack(">H", 14) + b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 1)
    write(os.path.join(out, "jpeg_rgb_adobe.jpg"), baseline[:2] + app14 + baseline[2:])
    write(os.path.join(out, "jpeg_jfif_unit2.jpg"), patch_jfif(baseline, 2, 118, 0))
    write(os.path.join(out, "jpeg_jfif_unit1.jpg"), patch_jfif(baseline, 1, 300, 0))
    write(os.path.join(out, "jpeg_jfif_unit0.jpg"), patch_jfif(baseline, 0, 300, 200))


def other_fixtures(out):
    pic = picture()
    pic.save(os.path.join(out, "png_phys72.png"), dpi=(72, 72))
    pic.save(os.path.join(out, "png_plain.png"))
    pages = [pic, pic.transpose(Image.Transpose.FLIP_LEFT_RIGHT), pic.convert("L").convert("RGB")]
    pages[0].save(os.path.join(out, "tiff3.tif"), save_all=True, append_images=pages[1:])
    frames = [pic.convert("P"), pic.transpose(Image.Transpose.FLIP_TOP_BOTTOM).convert("P")]
    frames[0].save(os.path.join(out, "gif2frames.gif"), save_all=True, append_images=frames[1:])


def fuzz_seeds(out):
    """Tiny members of each family, so that mutations start from every path."""
    pal = palette_colors(4)
    rows3 = [[0, 1, 2], [3, 3, 3]]
    seeds = {
        "bmp24.bmp": bmp(3, 2, 24, 0, direct_rows(3, 2, lambda x, y: bytes([x * 80, y * 90, 7]))),
        "bmp24_topdown.bmp": bmp(3, -2, 24, 0, direct_rows(3, 2, lambda x, y: bytes([x, y, 9]), False)),
        "bmp32.bmp": bmp(2, 2, 32, 0, direct_rows(2, 2, lambda x, y: bytes([x, y, 5, 77]))),
        "bmp16_555.bmp": bmp16(3, 2, lambda x, y: (x, y, 31), (0x7C00, 0x3E0, 0x1F)),
        "bmp16_565.bmp": bmp16(3, 2, lambda x, y: (x, y * 20, 31), (0xF800, 0x7E0, 0x1F)),
        "bmp1.bmp": bmp(3, 2, 1, 0, pad4(b"\xa0") + pad4(b"\x40"), pal[:2]),
        "bmp4.bmp": bmp(3, 2, 4, 0, pad4(b"\x01\x20") + pad4(b"\x33\x30"), pal),
        "bmp8.bmp": bmp(3, 2, 8, 0, pad4(b"\0\1\2") + pad4(b"\3\3\3"), pal),
        "bmp8_rle.bmp": rle_bmp(rows3, False, pal),
        "bmp4_rle.bmp": rle_bmp(rows3, True, pal),
        "bmp8_rle_delta.bmp": bmp(3, 2, 8, 1, b"\1\1\0\2\1\1\0\3\1\2\3\0\0\1", pal),
        "jpeg_header.jpg": b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x02\x00\x76\x00\x00\x00\x00"
                           b"\xff\xee\x00\x0eAdobe\x00\x64\x00\x00\x00\x00\x02"
                           b"\xff\xc2\x00\x14\x08\x00\x02\x00\x03\x04\x01\x11\x00\x02\x11\x00"
                           b"\x03\x11\x00\x04\x11\x00\xff\xd9",
        "j2k_start.j2k": b"\xff\x4f\xff\x51\x00\x29" + bytes(41),
        "jp2_signature.jp2": b"\0\0\0\x0cjP  \r\n\x87\n",
    }
    for name, data in seeds.items():
        write(os.path.join(out, name), data)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--fuzz-seeds":
        os.makedirs(args[1], exist_ok=True)
        fuzz_seeds(args[1])
        return
    if len(args) != 1:
        sys.exit(__doc__)
    out = args[0]
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zorva_fixture_work")
    try:
        bmp_fixtures(out, work)
        jpeg_fixtures(out, work)
        other_fixtures(out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
