"""Ink of an uncompressed 8-bit TIFF plate at pixel positions.

Usage: plate_ink.py plate.tif x,y [x,y ...]
Prints one number per position: 0 no ink ... 255 full ink."""

import struct
import sys


def read_plate(path):
    data = open(path, "rb").read()
    endian = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack(endian + "I", data[4:8])
    (count,) = struct.unpack(endian + "H", data[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        entry = data[ifd + 2 + 12 * i: ifd + 14 + 12 * i]
        tag, kind, n = struct.unpack(endian + "HHI", entry[:8])
        size = {3: 2, 4: 4}.get(kind, 1)
        fmt = {3: "H", 4: "I"}.get(kind, "B")
        raw = entry[8:12] if n * size <= 4 else data[struct.unpack(endian + "I", entry[8:12])[0]:][: n * size]
        tags[tag] = list(struct.unpack(endian + fmt * n, raw[: n * size]))
    if tags.get(259, [1])[0] != 1 or tags.get(258, [8])[0] != 8:
        raise SystemExit("plate is compressed or not 8-bit")
    pixels = b"".join(data[o:o + c] for o, c in zip(tags[273], tags[279]))
    white_is_zero = tags.get(262, [1])[0] == 0
    return tags[256][0], pixels, white_is_zero


def main():
    width, pixels, white_is_zero = read_plate(sys.argv[1])
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(","))
        value = pixels[y * width + x]
        print(value if white_is_zero else 255 - value)


main()
