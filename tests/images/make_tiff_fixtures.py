#!/usr/bin/python3
"""Writes the TIFF files the TIFF decoder tests read, made by independent tools.

    make_tiff_fixtures.py OUTDIR

PIL writes a few uncompressed base pictures (70 x 50, so 64 x 64 tiles
overhang both edges); libtiff's tiffcp recompresses them (none, LZW with and
without the predictor, Deflate, PackBits, CCITT, tiles, both byte orders,
separate planes, several strips, several pages). Beside each NAME.tif the
expected decode, taken from PIL (16-bit files: the high byte of each sample
from netpbm's tifftopnm), is written as raw bytes:
NAME.rgb (3 components), NAME.grey (1), NAME.cmyk (4) and NAME.alpha.
Hostile files (bad_*.tif) are patched by hand and must be refused.
"""

import os
import struct
import subprocess
import sys

from PIL import Image

W, H = 70, 50


def rgb_at(x, y):
    return ((x * 37 + y * 11) % 256, (y * 41 + 7) % 256, (x * y * 13 + 90) % 256)


def bases(tmp):
    rgb = Image.new("RGB", (W, H))
    rgb.putdata([rgb_at(x, y) for y in range(H) for x in range(W)])
    grey = rgb.convert("L")
    bilevel = Image.new("1", (W, H))
    bilevel.putdata([255 if ((x // 3 + y // 5) % 3 == 0 or x == y) else 0 for y in range(H) for x in range(W)])
    rgba = rgb.copy()
    alpha = Image.new("L", (W, H))
    alpha.putdata([(x * 5 + y * 3) % 256 for y in range(H) for x in range(W)])
    rgba.putalpha(alpha)
    palette = rgb.quantize(colors=16)
    cmyk = rgb.convert("CMYK")
    files = {}
    for name, im in [("rgb", rgb), ("grey", grey), ("bilevel", bilevel), ("rgba", rgba), ("palette", palette),
                     ("cmyk", cmyk)]:
        path = os.path.join(tmp, "base_" + name + ".tif")
        im.save(path, compression="raw")
        files[name] = path
    # 16 bits per sample, written by ImageMagick from the 8-bit picture.
    rgb16 = os.path.join(tmp, "base_rgb16.tif")
    subprocess.run(["convert", files["rgb"], "-depth", "16", "-compress", "none", rgb16], check=True)
    files["rgb16"] = rgb16
    return files


def tiffcp(args, inputs, out):
    subprocess.run(["tiffcp"] + args + inputs + [out], check=True, stdout=subprocess.DEVNULL)


def pnm_high_bytes(path):
    """tifftopnm's decode of a 16-bit file, each sample cut to its high byte."""
    pnm = subprocess.run(["tifftopnm", path], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while pnm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not pnm[end:end + 1].isspace():
            end += 1
        fields.append(pnm[pos:end])
        pos = end
    data = pnm[pos + 1:]
    assert int(fields[3]) == 65535
    return data[0::2]


def write_expected(out, name, path):
    base = os.path.join(out, name)
    im = Image.open(path)
    if im.mode in ("I;16", "I;16B", "RGB;16", "I;16L") or name.startswith("rgb16"):
        open(base + ".rgb", "wb").write(pnm_high_bytes(path))
        return
    if im.mode == "RGBA":
        open(base + ".rgb", "wb").write(im.convert("RGB").tobytes())
        open(base + ".alpha", "wb").write(im.getchannel("A").tobytes())
    elif im.mode == "CMYK":
        open(base + ".cmyk", "wb").write(im.tobytes())
    elif im.mode in ("1", "L"):
        open(base + ".grey", "wb").write(im.convert("L").tobytes())
    else:
        open(base + ".rgb", "wb").write(im.convert("RGB").tobytes())


def le_tiff(width, height, entries_extra, data, compression=1, bits=8, spp=1, photometric=1):
    """A one-strip little-endian TIFF written by hand, for files no tool makes."""
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, compression),
               (262, 3, 1, photometric), (273, 4, 1, 0), (277, 3, 1, spp), (279, 4, 1, len(data))]
    entries += entries_extra
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    out = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_at
        if typ == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", 0)
    return bytes(out) + data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    tmp = os.path.join(out, "tiff_sources")
    os.makedirs(tmp, exist_ok=True)
    b = bases(tmp)

    made = []  # (name, tiffcp args, input)
    for kind in ("rgb", "grey", "rgba", "palette", "cmyk", "rgb16"):
        for tag, args in [("none", ["-c", "none"]), ("lzw", ["-c", "lzw"]), ("lzw2", ["-c", "lzw:2"]),
                          ("zip", ["-c", "zip"]), ("packbits", ["-c", "packbits"]),
                          ("tiles", ["-c", "lzw", "-t", "-w", "64", "-l", "64"]),
                          ("strips", ["-c", "zip:2", "-r", "7"])]:
            made.append((kind + "_" + tag, args, b[kind]))
    for kind in ("rgb", "rgb16"):
        made.append((kind + "_be_lzw2", ["-B", "-c", "lzw:2"], b[kind]))
        made.append((kind + "_le_zip2", ["-L", "-c", "zip:2"], b[kind]))
    made.append(("rgb_separate_lzw", ["-p", "separate", "-c", "lzw"], b["rgb"]))
    made.append(("rgb_separate_tiles", ["-p", "separate", "-c", "zip", "-t", "-w", "64", "-l", "64"], b["rgb"]))
    made.append(("rgb_be_tiles", ["-B", "-c", "packbits", "-t", "-w", "16", "-l", "16"], b["rgb"]))
    # Bilevel with 0 as white, as fax files are: written by hand, since PIL
    # writes 0 as black; the fax-coded files are made from it.
    raw_white = os.path.join(out, "bilevel_miniswhite.tif")
    bits = bytearray()
    for y in range(H):
        row = 0
        for x in range(W):
            if (x + y) % 4 == 0:
                row |= 1 << (71 - x)
        bits += row.to_bytes(9, "big")
    open(raw_white, "wb").write(le_tiff(W, H, [], bytes(bits), bits=1, photometric=0))
    write_expected(out, "bilevel_miniswhite", raw_white)
    made.append(("bilevel_minisblack", ["-c", "none"], b["bilevel"]))
    for tag, args in [("packbits", ["-c", "packbits"]), ("g3", ["-c", "g3"]), ("g3_2d", ["-c", "g3:2d"]),
                      ("g3_fill", ["-c", "g3:fill"]), ("g4", ["-c", "g4"]), ("be_g4", ["-B", "-c", "g4"]),
                      # Several strips: each is coded on its own, from a white reference row.
                      ("g4_strips", ["-c", "g4", "-r", "5"]), ("g3_2d_strips", ["-c", "g3:2d", "-r", "5"])]:
        made.append(("bilevel_" + tag, args, raw_white))
    # Fax-coded with 0 as black: a set bit is coded as a black run yet shows white.
    made.append(("bilevel_g4_minisblack", ["-c", "g4"], b["bilevel"]))
    for name, args, src in made:
        path = os.path.join(out, name + ".tif")
        tiffcp(args, [src], path)
        write_expected(out, name, path)
    # Modified Huffman rows (compression 2), which tiffcp cannot write: PIL
    # through libtiff, 0 as black.
    mh = os.path.join(out, "bilevel_mh.tif")
    Image.open(raw_white).save(mh, compression="tiff_ccitt")
    write_expected(out, "bilevel_mh", mh)

    # Three pages of different sizes and kinds.
    tiffcp(["-c", "lzw"], [b["rgb"], b["grey"], b["palette"]], os.path.join(out, "pages3.tif"))
    for i in range(3):
        im = Image.open(os.path.join(out, "pages3.tif"))
        im.seek(i)
        part = os.path.join(tmp, "page%d.tif" % i)
        im.save(part, compression="raw")
        write_expected(out, "pages3_%d" % i, part)

    # 118.11 dots per centimetre: 300 per inch.
    im = Image.open(b["rgb"])
    im.save(os.path.join(out, "rgb_dpcm.tif"), compression="raw", tiffinfo={282: 118.11, 283: 59.055, 296: 3})
    write_expected(out, "rgb_dpcm", os.path.join(out, "rgb_dpcm.tif"))

    # A self-contained JPEG in one strip (cjpeg's file), and libtiff's own
    # abbreviated strips whose tables sit in the directory.
    jpg = os.path.join(tmp, "pic.jpg")
    ppm = os.path.join(tmp, "pic.ppm")
    Image.open(b["rgb"]).save(ppm)
    subprocess.run(["cjpeg", "-outfile", jpg, ppm], check=True)
    jpeg = open(jpg, "rb").read()
    open(os.path.join(out, "jpeg_strip.tif"), "wb").write(
        le_tiff(W, H, [(296, 3, 1, 3)], jpeg, compression=7, spp=3, photometric=6))
    open(os.path.join(out, "jpeg_strip.jpg"), "wb").write(jpeg)
    tiffcp(["-c", "jpeg", "-r", "64"], [b["rgb"]], os.path.join(out, "jpeg_tables.tif"))

    # Hostile files: every one must be refused without reading outside it.
    # 100000 x 100000 pixels claimed, 8 bytes of data.
    open(os.path.join(out, "bad_huge.tif"), "wb").write(le_tiff(100000, 100000, [], b"\0" * 8))
    # The strip starts beyond the end of the file.
    bad = bytearray(le_tiff(W, H, [], b"\0" * (W * H)))
    struct.pack_into("<I", bad, 10 + 12 * 5 + 8, len(bad) + 100)
    open(os.path.join(out, "bad_strip_past_end.tif"), "wb").write(bad)
    # The next-directory link points back at the first directory.
    loop = bytearray(le_tiff(W, H, [], b"\x80" * (W * H)))
    struct.pack_into("<I", loop, 10 + 12 * 8, 8)
    open(os.path.join(out, "bad_ifd_loop.tif"), "wb").write(loop)
    # LZW codes past the table: 9-bit codes 256 (clear), then 300 at once.
    codes = [256, 65, 300, 400, 511]
    acc, nbits, lzw = 0, 0, bytearray()
    for c in codes:
        acc = acc << 9 | c
        nbits += 9
        while nbits >= 8:
            lzw.append(acc >> (nbits - 8) & 255)
            nbits -= 8
    lzw.append(acc << (8 - nbits) & 255)
    open(os.path.join(out, "bad_lzw_codes.tif"), "wb").write(le_tiff(W, H, [], bytes(lzw), compression=5))
    # Old-style JPEG, and a tiled file with the predictor.
    open(os.path.join(out, "bad_compression6.tif"), "wb").write(
        le_tiff(W, H, [], b"\xff\xd8" + b"\0" * 64, compression=6))
    tiffcp(["-c", "lzw:2", "-t", "-w", "64", "-l", "64"], [b["rgb"]], os.path.join(out, "bad_tiles_predictor.tif"))


if __name__ == "__main__":
    main()
