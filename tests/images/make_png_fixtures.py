#!/usr/bin/python3
"""Writes the PNG files the PNG decoder tests read, made by independent tools.

    make_png_fixtures.py OUTDIR              the test fixtures
    make_png_fixtures.py --fuzz-seeds OUTDIR small seeds for the fuzz target

Good files come from PIL and ImageMagick (`convert`, also with
`-interlace PNG`); a few are assembled here chunk by chunk where no tool
writes them (every row filter chosen explicitly, split IDAT, damaged
checksums, hostile headers). Beside each good file NAME.png:
  NAME.pix    PIL's decode as 8-bit grey (colour types 0, 4) or RGB (2, 3, 6),
              rows top-down; 16-bit samples reduced to their high byte
  NAME.alpha  PIL's alpha plane, for colour types 4 and 6
The generator checks each tool's IHDR (depth, colour type, interlace), so a
tool that wrote something else fails loudly instead of testing nothing.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

W, H = 13, 7


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def chunks(png):
    """(type, data, start, end) of each chunk of a PNG file."""
    out, pos = [], 8
    while pos + 8 <= len(png):
        n = struct.unpack(">I", png[pos:pos + 4])[0]
        out.append((png[pos + 4:pos + 8], png[pos + 8:pos + 8 + n], pos, pos + 12 + n))
        pos += 12 + n
    return out


SIGNATURE = b"\x89PNG\r\n\x1a\n"


def assemble(parts):
    return SIGNATURE + b"".join(chunk(k, d) for k, d in parts)


def ihdr(width, height, depth, color, interlace=0):
    return struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, interlace)


def header_of(png):
    width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", chunks(png)[0][1])
    return width, height, depth, color, interlace


def rgba_at(x, y):
    return ((x * 37 + y * 11) % 256, (y * 41 + 7) % 256, (x * y * 13 + 90) % 256, (x * 19 + y * 63) % 256)


def picture(mode, w=W, h=H):
    im = Image.new("RGBA", (w, h))
    im.putdata([rgba_at(x, y) for y in range(h) for x in range(w)])
    return im.convert(mode)


def sample16(x, y, c):
    """A 16-bit sample whose low byte differs from its high byte."""
    return (x * 4099 + y * 9001 + c * 20011 + 77) % 65536


def netpbm16(path, w, h, channels):
    """A 16-bit PGM, PPM or PAM (with alpha) written for ImageMagick."""
    samples = b"".join(struct.pack(">H", sample16(x, y, c))
                       for y in range(h) for x in range(w) for c in range(channels))
    if channels == 1:
        head = b"P5\n%d %d\n65535\n" % (w, h)
    elif channels == 3:
        head = b"P6\n%d %d\n65535\n" % (w, h)
    else:
        tupl = b"GRAYSCALE_ALPHA" if channels == 2 else b"RGB_ALPHA"
        head = b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 65535\nTUPLTYPE %s\nENDHDR\n" % (
            w, h, channels, tupl)
    with open(path, "wb") as f:
        f.write(head + samples)


def run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def pil_expected(path):
    """PIL's decode in the loader's layout: (samples, alpha or None)."""
    im = Image.open(path)
    im.load()
    _, _, depth, color, _ = header_of(open(path, "rb").read())
    if color in (0, 4) and depth == 16 and im.mode in ("I", "I;16", "I;16B"):
        # PIL keeps 16-bit grey whole; the loader keeps the high byte.
        return bytes(v >> 8 for v in im.getdata()), None
    if color == 0:
        return im.convert("L").tobytes(), None
    if color == 4:
        la = im.convert("LA")
        return la.getchannel("L").tobytes(), la.getchannel("A").tobytes()
    if color == 6:
        rgba = im.convert("RGBA")
        return rgba.convert("RGB").tobytes(), rgba.getchannel("A").tobytes()
    # Palette transparency (tRNS) is not an alpha plane: plain RGB.
    if im.mode == "P":
        im.info.pop("transparency", None)
        return im.convert("RGB").tobytes(), None
    return im.convert("RGB").tobytes(), None


def write_good(out, name, data, want):
    """A good file, its IHDR checked against want (depth, colour, interlace)."""
    got = header_of(data)[2:]
    if got != want:
        sys.exit("%s: a tool wrote depth, colour type, interlace %s, not %s" % (name, got, want))
    path = os.path.join(out, name + ".png")
    write(path, data)
    pix, alpha = pil_expected(path)
    write(os.path.join(out, name + ".pix"), pix)
    if alpha is not None:
        write(os.path.join(out, name + ".alpha"), alpha)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray()
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind] if kind <= 4 else 0
        out.append((x - pred) % 256)
    return bytes([kind]) + bytes(out)


def filtered_stream(rows, kinds, bpp):
    """Raw rows filtered with the given types in turn (a type above 4 is
    written as is, over unfiltered bytes)."""
    data, prev = b"", bytes(len(rows[0]))
    for y, row in enumerate(rows):
        data += filter_row(kinds[y % len(kinds)], row, prev, bpp)
        prev = row
    return data


def rows_of(im):
    raw = im.tobytes()
    n = len(raw) // im.size[1]
    return [raw[i * n:(i + 1) * n] for i in range(im.size[1])]


def rows16(w, h, channels):
    return [b"".join(struct.pack(">H", sample16(x, y, c)) for x in range(w) for c in range(channels))
            for y in range(h)]


def zero_bomb(repeats8):
    """A zlib stream of 1 + 2064 * repeats8 zero bytes in one fixed-code
    block: a literal 0, then copies of 258 bytes at distance 1 (13 bits each;
    eight of them fill 13 bytes, so the middle of the stream is periodic)."""
    def bits_of(n_copies):
        bits = [1, 1, 0]                                     # final block, fixed codes
        bits += [int(b) for b in "00110000"]                 # literal 0
        for _ in range(n_copies):
            bits += [int(b) for b in "11000101"] + [0] * 5   # length 258, distance 1
        bits += [0] * 7                                      # end of block
        bits += [0] * (-len(bits) % 8)
        return bytes(sum(bit << i for i, bit in enumerate(bits[k:k + 8])) for k in range(0, len(bits), 8))
    small = bits_of(16)
    period = small[2:15]
    body = small[:2] + period * (repeats8 - 1) + small[15:]
    length = 1 + 2064 * repeats8
    adler = (length % 65521) << 16 | 1
    stream = b"\x78\x01" + body + struct.pack(">I", adler)
    if zlib.decompress(b"\x78\x01" + small + struct.pack(">I", ((1 + 2064 * 2) % 65521) << 16 | 1)) != bytes(
            1 + 2064 * 2):
        sys.exit("the bomb stream is malformed")
    return stream


def good_fixtures(out, work):
    # PIL at 8 bits, colour types 0, 2, 4, 6 and a full 8-bit palette.
    for name, mode, color in (("png_g8", "L", 0), ("png_rgb8", "RGB", 2), ("png_la8", "LA", 4),
                              ("png_rgba8", "RGBA", 6)):
        path = os.path.join(work, name + ".png")
        picture(mode).save(path)
        write_good(out, name, open(path, "rb").read(), (8, color, 0))
    pal = os.path.join(work, "pal.png")
    picture("RGB").convert("P", palette=Image.Palette.ADAPTIVE, colors=200).save(pal, bits=8)
    write_good(out, "png_pal8", open(pal, "rb").read(), (8, 3, 0))
    # A palette with a transparent entry (tRNS) and a resolution.
    im = picture("RGB").convert("P", palette=Image.Palette.ADAPTIVE, colors=60)
    path = os.path.join(work, "trns.png")
    im.save(path, transparency=3, dpi=(300, 150), bits=8)
    write_good(out, "png_pal8_trns_dpi300x150", open(path, "rb").read(), (8, 3, 0))

    # ImageMagick at 16 bits from netpbm sources whose low bytes differ.
    sixteen = (("png_g16", 1, "-define png:color-type=0"), ("png_rgb16", 3, "PNG48:"),
               ("png_la16", 2, "-define png:color-type=4"), ("png_rgba16", 4, "PNG64:"))
    for name, channels, how in sixteen:
        src = os.path.join(work, name + (".pgm" if channels == 1 else ".ppm" if channels == 3 else ".pam"))
        netpbm16(src, W, H, channels)
        color = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
        for interlace in (0, 1):
            dst = os.path.join(work, "%s_%d.png" % (name, interlace))
            argv = ["convert", src, "-depth", "16", "-define", "png:bit-depth=16"]
            if how.startswith("-define"):
                argv += ["-define", how.split()[1]]
                target = dst
            else:
                target = how + dst
            if interlace:
                argv += ["-interlace", "PNG"]
            run(argv + [target])
            write_good(out, name + ("_interlaced" if interlace else ""), open(dst, "rb").read(),
                       (16, color, interlace))

    # Interlaced 8-bit files of awkward sizes: passes with no columns or rows.
    for w, h, mode, color, prefix in ((W, H, "RGB", 2, "PNG24:"), (1, 1, "RGB", 2, "PNG24:"),
                                      (3, 2, "RGBA", 6, "PNG32:"), (9, 11, "L", 0, "")):
        src = os.path.join(work, "i%dx%d.png" % (w, h))
        picture(mode, w, h).save(src)
        dst = os.path.join(work, "i%dx%d_out.png" % (w, h))
        argv = ["convert", src, "-interlace", "PNG"]
        if color == 0:
            argv += ["-define", "png:color-type=0", "-define", "png:bit-depth=8"]
        run(argv + [prefix + dst])
        write_good(out, "png_interlaced_%s_%dx%d" % (mode.lower(), w, h), open(dst, "rb").read(),
                   (8, color, 1))
    dst = os.path.join(work, "ipal.png")
    run(["convert", pal, "-interlace", "PNG", "PNG8:" + dst])
    write_good(out, "png_interlaced_pal8", open(dst, "rb").read(), (8, 3, 1))

    # Every row filter, chosen here row by row (PIL decodes the result):
    # 8-bit RGB (3 bytes per pixel) and 16-bit RGBA (8 bytes per pixel).
    kinds = [0, 1, 2, 3, 4, 4, 3, 2, 1]
    rgb = picture("RGB")
    data = zlib.compress(filtered_stream(rows_of(rgb), kinds, 3))
    write_good(out, "png_filters_rgb8",
               assemble([(b"IHDR", ihdr(W, H, 8, 2)), (b"IDAT", data), (b"IEND", b"")]), (8, 2, 0))
    data = zlib.compress(filtered_stream(rows16(W, H, 4), kinds[::-1], 8))
    write_good(out, "png_filters_rgba16",
               assemble([(b"IHDR", ihdr(W, H, 16, 6)), (b"IDAT", data), (b"IEND", b"")]), (16, 6, 0))
    # The same picture in IDAT pieces of 5 bytes, after ancillary chunks.
    data = zlib.compress(filtered_stream(rows_of(rgb), kinds, 3))
    pieces = [(b"IDAT", data[i:i + 5]) for i in range(0, len(data), 5)]
    write_good(out, "png_split_idat", assemble(
        [(b"IHDR", ihdr(W, H, 8, 2)), (b"gAMA", struct.pack(">I", 45455)), (b"tEXt", b"Comment\0x")] +
        pieces + [(b"IEND", b"")]), (8, 2, 0))


def patched_fixtures(out):
    """Files that must decode as another file does, or by a stated rule."""
    plain = open(os.path.join(out, "png_rgb8.png"), "rb").read()
    parts = chunks(plain)
    body = lambda keep: SIGNATURE + b"".join(plain[s:e] for k, d, s, e in parts if keep(k))
    # Checksums are never verified; IEND may be missing.
    bad_crc = bytearray(plain)
    for k, d, s, e in parts:
        bad_crc[e - 1] ^= 0x5A
    write(os.path.join(out, "png_bad_crc.png"), bytes(bad_crc))
    write(os.path.join(out, "png_no_iend.png"), body(lambda k: k != b"IEND"))
    # pHYs in metres (2835 per metre: 72.009 dpi) and without a unit.
    idat = [d for k, d, s, e in parts if k == b"IDAT"]
    head = [(b"IHDR", parts[0][1])]
    for name, phys in (("png_phys2835", struct.pack(">IIB", 2835, 2835, 1)),
                       ("png_phys_nounit", struct.pack(">IIB", 11811, 11811, 0))):
        write(os.path.join(out, name + ".png"),
              assemble(head + [(b"pHYs", phys)] + [(b"IDAT", d) for d in idat] + [(b"IEND", b"")]))
    # A 5-entry palette over indexes 0..9: indexes past it take entry 0.
    entries = [(10, 20, 30), (200, 0, 0), (0, 200, 0), (0, 0, 200), (250, 250, 250)]
    idx = [[(x + y) % 10 for x in range(W)] for y in range(H)]
    raw = b"".join(b"\0" + bytes(r) for r in idx)
    write(os.path.join(out, "png_pal_short.png"), assemble(
        [(b"IHDR", ihdr(W, H, 8, 3)), (b"PLTE", b"".join(bytes(e) for e in entries)),
         (b"IDAT", zlib.compress(raw)), (b"IEND", b"")]))
    write(os.path.join(out, "png_pal_short.pix"),
          b"".join(bytes(entries[i if i < 5 else 0]) for r in idx for i in r))


def hostile_fixtures(out, work):
    """Files every load must refuse without reading outside them."""
    rgb = picture("RGB")
    rows = rows_of(rgb)
    hostile = {}
    # Row 3 carries filter type 5; so does a row of an interlaced pass.
    hostile["png_filter5"] = assemble([(b"IHDR", ihdr(W, H, 8, 2)), (b"IDAT", zlib.compress(
        filtered_stream(rows, [0, 1, 2, 5, 4, 0, 0], 3))), (b"IEND", b"")])
    inter = open(os.path.join(out, "png_interlaced_rgb_13x7.png"), "rb").read()
    idat = zlib.decompress(b"".join(d for k, d, s, e in chunks(inter) if k == b"IDAT"))
    # Pass 1 of a 13 x 7 image: 1 row of 2 pixels (7 bytes); pass 2 starts after it.
    damaged = idat[:7] + b"\x05" + idat[8:]
    hostile["png_filter5_interlaced"] = assemble(
        [(b"IHDR", ihdr(W, H, 8, 2, 1)), (b"IDAT", zlib.compress(damaged)), (b"IEND", b"")])
    # An IDAT whose length runs 100 bytes past the end of the file.
    good = zlib.compress(filtered_stream(rows, [0], 3))
    past = SIGNATURE + chunk(b"IHDR", ihdr(W, H, 8, 2)) + struct.pack(">I", len(good) + 100) + b"IDAT" + good
    hostile["png_idat_past_end"] = past
    hostile["png_no_ihdr"] = assemble([(b"IDAT", good), (b"IEND", b"")])
    hostile["png_no_idat"] = assemble([(b"IHDR", ihdr(W, H, 8, 2)), (b"IEND", b"")])
    hostile["png_pal_without_plte"] = assemble(
        [(b"IHDR", ihdr(W, H, 8, 3)), (b"IDAT", zlib.compress(b"\0" * (W + 1) * H)), (b"IEND", b"")])
    # Sizes a small file cannot back: 100,000 x 100,000, 2^31-1 x 1 (both
    # above 2^28 pixels), a width with the sign bit set, zero height.
    for name, w, h in (("png_huge", 100000, 100000), ("png_wide", 0x7FFFFFFF, 1),
                       ("png_negative_width", 0x80000001, 1), ("png_zero_height", W, 0)):
        hostile[name] = assemble([(b"IHDR", ihdr(w, h, 8, 2)), (b"IDAT", good), (b"IEND", b"")])
    # Colour type 5 and interlace method 2.
    hostile["png_color5"] = assemble([(b"IHDR", ihdr(W, H, 8, 5)), (b"IDAT", good), (b"IEND", b"")])
    hostile["png_interlace2"] = assemble([(b"IHDR", ihdr(W, H, 8, 2, 2)), (b"IDAT", good), (b"IEND", b"")])
    # Rows cut short: the stream holds one row less than the header says.
    hostile["png_short_rows"] = assemble([(b"IHDR", ihdr(W, H, 8, 2)), (b"IDAT", zlib.compress(
        filtered_stream(rows[:-1], [0], 3))), (b"IEND", b"")])
    hostile["png_not_zlib"] = assemble([(b"IHDR", ihdr(W, H, 8, 2)), (b"IDAT", b"\x01\x02\x03\x04"),
                                        (b"IEND", b"")])
    # Depths below 8: palettes of 1, 2 and 4 bits (PIL picks them for small
    # palettes) and 1-bit grey interlaced by ImageMagick.
    for bits, colors in ((1, 2), (2, 4), (4, 16)):
        path = os.path.join(work, "pal%d.png" % bits)
        rgb.convert("P", palette=Image.Palette.ADAPTIVE, colors=colors).save(path, bits=bits)
        data = open(path, "rb").read()
        if header_of(data)[2:4] != (bits, 3):
            sys.exit("PIL wrote no %d-bit palette" % bits)
        hostile["png_pal%d" % bits] = data
    path = os.path.join(work, "bilevel.png")
    run(["convert", "-size", "13x7", "pattern:checkerboard", "-type", "bilevel", "-interlace", "PNG",
         "-define", "png:bit-depth=1", "-define", "png:color-type=0", path])
    data = open(path, "rb").read()
    if header_of(data)[2:5] != (1, 0, 1):
        sys.exit("ImageMagick wrote no interlaced 1-bit grey file")
    hostile["png_grey1_interlaced"] = data
    for name, data in hostile.items():
        write(os.path.join(out, name + ".png"), data)
    # 64 x 64 grey (4,160 bytes inflated) over 512 MiB of zeros.
    write(os.path.join(out, "png_bomb.png"), assemble(
        [(b"IHDR", ihdr(64, 64, 8, 0)), (b"IDAT", zero_bomb(260000)), (b"IEND", b"")]))


def fuzz_seeds(out):
    """Small members of each path: every colour type, 16 bits, interlace."""
    work = tempfile.mkdtemp(prefix="zorva_png_seeds")
    try:
        for mode, name in (("L", "g8"), ("RGB", "rgb8"), ("LA", "la8"), ("RGBA", "rgba8")):
            picture(mode, 3, 2).save(os.path.join(out, name + ".png"), dpi=(96, 96))
        picture("RGB", 4, 3).convert("P", palette=Image.Palette.ADAPTIVE, colors=20).save(
            os.path.join(out, "pal8.png"), bits=8)
        src = os.path.join(work, "s.pam")
        netpbm16(src, 3, 2, 4)
        run(["convert", src, "-depth", "16", "PNG64:" + os.path.join(out, "rgba16.png")])
        run(["convert", os.path.join(out, "rgb8.png"), "-interlace", "PNG",
             "PNG24:" + os.path.join(out, "rgb8_interlaced.png")])
        rows = rows_of(picture("RGB", 5, 5))
        write(os.path.join(out, "filters.png"), assemble(
            [(b"IHDR", ihdr(5, 5, 8, 2)), (b"IDAT", zlib.compress(filtered_stream(rows, [0, 1, 2, 3, 4], 3))),
             (b"IEND", b"")]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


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
    work = tempfile.mkdtemp(prefix="zorva_png_work")
    try:
        good_fixtures(out, work)
        patched_fixtures(out)
        hostile_fixtures(out, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
