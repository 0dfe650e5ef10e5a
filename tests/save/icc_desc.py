"""Prints the description of an ICC profile, read through its tag table.

Usage: icc_desc.py profile.icc"""

import struct
import sys

data = open(sys.argv[1], "rb").read()
(count,) = struct.unpack(">I", data[128:132])
for i in range(count):
    sig, offset, size = struct.unpack(">4sII", data[132 + 12 * i: 144 + 12 * i])
    if sig != b"desc":
        continue
    tag = data[offset: offset + size]
    if tag[:4] == b"desc":
        (n,) = struct.unpack(">I", tag[8:12])
        text = tag[12: 12 + n - 1].decode("latin-1")
    else:  # mluc: the first record
        length, start = struct.unpack(">II", tag[20:28])
        text = "".join(c if ord(c) < 128 else "?" for c in tag[start: start + length].decode("utf-16-be"))
    print(text.split("\0")[0].strip())
    break
