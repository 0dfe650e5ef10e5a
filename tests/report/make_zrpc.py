#!/usr/bin/env python3
"""Writes a compiled report file (.zrpc) with its own zlib and CRC-32, so the
engine's reader is judged against an independent writer.

Layout, all integers little-endian: "ZRPC", major (u16), minor (u16),
flags (u32, bit 0: chunk data deflated), chunk count (u32); then per chunk
its tag (4 bytes), raw size, stored size, CRC-32 of the stored bytes (u32
each) and the stored bytes.

Usage: make_zrpc.py OUT [options] CHUNK...
  CHUNK               TAG:text:STRING, TAG:file:PATH or TAG:zeros:N
  --deflate           deflate every chunk (level 6) and set flag bit 0
  --flags N           the flags word as given (after --deflate)
  --version MAJ.MIN   header version (default 1.0)
  --count N           chunk count written in the header (default: the chunks)
  --raw I=N           write N as raw size of chunk I (0-based)
  --stored I=N        write N as stored size of chunk I
  --flip I            change one stored byte of chunk I after its CRC is taken
  --damage I          change one stored byte of chunk I before its CRC is taken
  --tail HEX          bytes appended after the last chunk
"""
import struct
import sys
import zlib


def main(argv):
    out = argv[0]
    deflate, flags, major, minor, count = False, None, 1, 0, None
    raw, stored_sizes, flip, damage, tail, chunks = {}, {}, set(), set(), b"", []
    i = 1
    while i < len(argv):
        a = argv[i]
        if a == "--deflate":
            deflate = True
        elif a == "--flags":
            i += 1
            flags = int(argv[i])
        elif a == "--version":
            i += 1
            major, minor = (int(x) for x in argv[i].split("."))
        elif a == "--count":
            i += 1
            count = int(argv[i])
        elif a in ("--raw", "--stored"):
            i += 1
            k, v = argv[i].split("=")
            (raw if a == "--raw" else stored_sizes)[int(k)] = int(v)
        elif a == "--flip":
            i += 1
            flip.add(int(argv[i]))
        elif a == "--damage":
            i += 1
            damage.add(int(argv[i]))
        elif a == "--tail":
            i += 1
            tail = bytes.fromhex(argv[i])
        else:
            tag, kind, value = a.split(":", 2)
            if kind == "text":
                data = value.encode("utf-8")
            elif kind == "file":
                data = open(value, "rb").read()
            elif kind == "zeros":
                data = bytes(int(value))
            else:
                raise SystemExit("unknown chunk source " + kind)
            chunks.append((tag.encode("ascii"), data))
        i += 1

    if flags is None:
        flags = 1 if deflate else 0
    body = b""
    for n, (tag, data) in enumerate(chunks):
        stored = bytearray(zlib.compress(data, 6) if deflate else data)
        if n in damage:
            stored[len(stored) // 2] ^= 0x55
        crc = zlib.crc32(bytes(stored)) & 0xFFFFFFFF
        if n in flip:
            stored[len(stored) // 2] ^= 0x01
        body += tag + struct.pack("<III", raw.get(n, len(data)), stored_sizes.get(n, len(stored)), crc)
        body += bytes(stored)
    head = b"ZRPC" + struct.pack("<HHII", major, minor, flags, len(chunks) if count is None else count)
    with open(out, "wb") as f:
        f.write(head + body + tail)


if __name__ == "__main__":
    main(sys.argv[1:])
