#!/usr/bin/python3
"""GIF fixtures for the decoder tests, written into the directory given.

Files come from PIL, ImageMagick and a plain literal-code writer below (for
what the other tools never write: indexes past the colour table, a code
table left full without a clear code, data ending early). Beside each file,
for each frame K, NAME.fK.rgb (and NAME.fK.alpha when the frame names a
transparent colour) hold PIL's decode of that frame on its own: the frame's
blocks are copied into a one-frame file whose screen is the frame, so no
compositing of earlier frames enters the expected pixels. giftopnm (netpbm)
must agree with PIL on every frame it can read, or the script fails.
"""

import io
import os
import struct
import subprocess
import sys

from PIL import Image


def picture(w, h, seed):
    im = Image.new("RGB", (w, h))
    im.putdata(
        [((x * 37 + seed * 50) % 256, (y * 53 + seed * 20) % 256, (x * y * 11 + seed * 7) % 256)
         for y in range(h) for x in range(w)])
    return im


def blocks(data):
    """(header and global table, [(extension bytes before the frame, frame bytes)])."""
    flags = data[10]
    pos = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    head, frames, pending = data[:pos], [], b""
    while pos < len(data):
        kind = data[pos]
        start = pos
        if kind == 0x3B:
            break
        if kind == 0x21:
            pos += 2
        elif kind == 0x2C:
            local = data[pos + 9]
            pos += 10 + (3 << ((local & 7) + 1) if local & 0x80 else 0) + 1
        else:
            sys.exit("unexpected block %02x" % kind)
        while data[pos] != 0:
            pos += data[pos] + 1
        pos += 1
        if kind == 0x21:
            # Only the graphic control extension tells a frame something.
            if data[start + 1] == 0xF9:
                pending += data[start:pos]
        else:
            frames.append((pending, data[start:pos]))
            pending = b""
    return head, frames


def one_frame(data, k):
    """Frame k of data as a file of its own: the screen is the frame."""
    head, frames = blocks(data)
    ext, frame = frames[k]
    w, h = struct.unpack("<HH", frame[5:9])
    head = head[:6] + struct.pack("<HH", w, h) + head[10:]
    return head + ext + frame[:1] + b"\0\0\0\0" + frame[5:] + b"\x3b"


def pil_decode(data):
    im = Image.open(io.BytesIO(data))
    im.load()
    if "transparency" in im.info:
        rgba = im.convert("RGBA")
        return rgba.convert("RGB").tobytes(), rgba.getchannel("A").tobytes(), im.size
    return im.convert("RGB").tobytes(), None, im.size


def netpbm_decode(path, k):
    r = subprocess.run(["giftopnm", "--image=%d" % (k + 1), path], capture_output=True)
    if r.returncode != 0:
        return None
    im = Image.open(io.BytesIO(r.stdout))
    return im.convert("RGB").tobytes()


def write_expected(out, name, data):
    path = os.path.join(out, name + ".gif")
    with open(path, "wb") as f:
        f.write(data)
    for k in range(len(blocks(data)[1])):
        rgb, alpha, _ = pil_decode(one_frame(data, k))
        if netpbm_decode(path, k) != rgb:
            sys.exit("giftopnm and PIL disagree on frame %d of %s" % (k, name))
        with open(os.path.join(out, "%s.f%d.rgb" % (name, k)), "wb") as f:
            f.write(rgb)
        if alpha is not None:
            with open(os.path.join(out, "%s.f%d.alpha" % (name, k)), "wb") as f:
                f.write(alpha)


def saved(im, **options):
    buf = io.BytesIO()
    im.save(buf, "GIF", **options)
    return buf.getvalue()


def literal_lzw(indexes, min_code, clear_when_full=True, end=True):
    """Every index as its own code, mirroring the reader's table so the code
    width is right; the table entries are never used."""
    clear = 1 << min_code
    width, nxt = min_code + 1, clear + 2
    codes = [(clear, width)]
    first = True
    for i in indexes:
        codes.append((i, width))
        if first:
            first = False
            continue
        if nxt < 4096:
            nxt += 1
            if nxt == 1 << width and width < 12:
                width += 1
        elif clear_when_full:
            codes.append((clear, width))
            width, nxt, first = min_code + 1, clear + 2, True
    if end:
        codes.append((clear + 1, width))
    acc = nbits = 0
    out = bytearray()
    for code, w in codes:
        acc |= code << nbits
        nbits += w
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        piece = data[i:i + 255]
        out += bytes([len(piece)]) + piece
    return bytes(out) + b"\0"


def hand_gif(w, h, table_bits, colours, lzw, min_code, version=b"GIF89a"):
    table = bytes(c for rgb in colours for c in rgb)
    table += b"\0" * (3 * (2 << table_bits) - len(table))
    head = version + struct.pack("<HHBBB", w, h, 0x80 | table_bits, 0, 0) + table
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0) + bytes([min_code]) + sub_blocks(lzw)
    return head + frame + b"\x3b"


def main(out):
    os.makedirs(out, exist_ok=True)
    # PIL writes GIF87a when nothing needs an extension.
    gif87 = saved(picture(13, 7, 0).quantize(16))
    assert gif87.startswith(b"GIF87a")
    write_expected(out, "gif87a", gif87)
    # A transparent colour (GIF89a, graphic control extension).
    gif89 = saved(picture(13, 7, 1).quantize(16), transparency=3)
    assert gif89.startswith(b"GIF89a")
    write_expected(out, "gif89a_transparent", gif89)
    # The same picture with and without interlacing (PIL interlaces only
    # pictures of 16 rows and columns or more).
    big = picture(24, 21, 2).quantize(64)
    write_expected(out, "gif_interlaced", saved(big, interlace=True))
    write_expected(out, "gif_progressive_twin", saved(big, interlace=False))
    # Three frames: PIL gives the later two local tables; the first frame is
    # moved behind the second, so a frame with a local table (0) comes before
    # one that falls back to the global table (1).
    frames = [picture(13, 7, k).quantize(4 + 6 * k) for k in range(3)]
    head, parts = blocks(saved(frames[0], save_all=True, append_images=frames[1:]))
    order = [parts[1], parts[0], parts[2]]
    write_expected(out, "gif3frames", head + b"".join(e + f for e, f in order) + b"\x3b")
    # ImageMagick: frames of their own sizes at offsets, the middle one
    # transparent, the last with only the global table left.
    src = os.path.join(out, "im_src.gif")
    subprocess.run(["convert", "-size", "20x16", "xc:navy", "(", "-size", "9x5", "xc:orange", "-transparent",
                    "orange", "-repage", "+3+2", ")", "(", "-size", "6x11", "gradient:red-yellow",
                    "-repage", "+11+4", ")", src], check=True)
    with open(src, "rb") as f:
        magick = f.read()
    os.remove(src)
    write_expected(out, "gif_offsets", magick)

    # Indexes (x + y) % 4 of a 5 x 3 frame with a table of two colours: 2 and
    # 3 are past it. No PIL decode: PIL shows such indexes as greys of their
    # own value, where the decoder shows black; the test states the pixels.
    idx = [(x + y) % 4 for y in range(3) for x in range(5)]
    with open(os.path.join(out, "gif_past_table.gif"), "wb") as f:
        f.write(hand_gif(5, 3, 0, [(200, 10, 20), (5, 250, 90)], literal_lzw(idx, 2), 2))
    # 5,000 literal codes: the table fills and no clear code follows, so the
    # reader stays at 12-bit codes.
    idx = [(i * 7 + i // 50) % 256 for i in range(100 * 50)]
    colours = [(i, 255 - i, (i * 3) % 256) for i in range(256)]
    write_expected(out, "gif_full_table",
                   hand_gif(100, 50, 7, colours, literal_lzw(idx, 8, clear_when_full=False), 8, b"GIF87a"))
    # Data that stop one pixel short, ended by the end code.
    idx = [i % 4 for i in range(12)]
    with open(os.path.join(out, "gif_one_short.gif"), "wb") as f:
        f.write(hand_gif(4, 3, 1, colours[:4], literal_lzw(idx[:-1], 2), 2))


if __name__ == "__main__":
    main(sys.argv[1])
