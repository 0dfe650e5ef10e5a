#!/usr/bin/env python3
"""JPEG 2000 fixtures made by opj_compress, with opj_decompress's reading.

For each stream NAME.j2k or NAME.jp2 this writes NAME.ref, opj_decompress's
samples, and NAME.src, the encoder's input, both in the decoder's output
layout: pixels in rows from the top, components interleaved, one byte per
sample up to 8 bits and two (high byte first) above. Layered streams also get
NAME.l1.ref, opj_decompress -l 1.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

W, H = 250, 170


def picture(components, depth, seed):
    """A smooth ramp with texture and a sharp edge: every band gets work."""
    top = (1 << depth) - 1
    state = seed
    out = bytearray()
    for y in range(H):
        for x in range(W):
            for c in range(components):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                base = ((x * (c + 1) + y * (3 - c % 3)) * top) // (W + 2 * H)
                if (x // 40 + y // 30 + c) % 2:
                    base = top - base
                v = min(top, max(0, base + (state >> 16) % max(1, top // 16) - top // 32))
                out += bytes([v >> 8, v & 0xFF]) if depth > 8 else bytes([v])
    return bytes(out)


def write_netpbm(path, data, components, depth):
    magic = b"P5" if components == 1 else b"P6"
    with open(path, "wb") as f:
        f.write(magic + b"\n%d %d\n%d\n" % (W, H, (1 << depth) - 1) + data)


def write_raw(path, data, components, depth):
    # opj's raw input is one plane per component, high byte first.
    size = 2 if depth > 8 else 1
    planes = bytearray()
    for c in range(components):
        for i in range(W * H):
            at = (i * components + c) * size
            planes += data[at:at + size]
    with open(path, "wb") as f:
        f.write(planes)


def read_netpbm(path):
    with open(path, "rb") as f:
        blob = f.read()
    fields, pos = [], 2
    while len(fields) < 3:
        while blob[pos:pos + 1].isspace() or blob[pos:pos + 1] == b"#":
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos)
            pos += 1
        start = pos
        while not blob[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(blob[start:pos]))
    return blob[pos + 1:]


def read_raw(path, components, depth):
    size = 2 if depth > 8 else 1
    with open(path, "rb") as f:
        planes = f.read()
    out = bytearray()
    plane = W * H * size
    for i in range(W * H):
        for c in range(components):
            at = c * plane + i * size
            out += planes[at:at + size]
    return bytes(out)


SOURCES = {
    "grey8": (1, 8), "grey12": (1, 12), "grey16": (1, 16),
    "rgb8": (3, 8), "rgb12": (3, 12), "four8": (4, 8),
}

CASES = [
    # name, source, extension, encoder options
    ("g8_n2", "grey8", "j2k", ["-n", "2"]),
    ("g8_n6", "grey8", "j2k", ["-n", "6"]),
    ("g8_n4_I", "grey8", "j2k", ["-n", "4", "-I"]),
    ("g8_layers", "grey8", "j2k", ["-r", "40,20,10"]),
    ("g8_layers_I", "grey8", "jp2", ["-r", "40,20,10", "-I"]),
    ("g8_tiles", "grey8", "j2k", ["-t", "100,100", "-n", "3"]),
    ("g8_tiles_n6_I", "grey8", "j2k", ["-t", "100,100", "-n", "6", "-I"]),
    ("g8_b32", "grey8", "jp2", ["-b", "32,32"]),
    ("g8_prec", "grey8", "j2k", ["-n", "3", "-b", "16,16", "-c", "[64,64],[64,64],[64,64]"]),
    ("g12", "grey12", "j2k", []),
    ("g12_I", "grey12", "jp2", ["-I"]),
    ("g16", "grey16", "j2k", []),
    ("g16_I", "grey16", "j2k", ["-I", "-n", "3"]),
    ("rgb_mct1", "rgb8", "jp2", []),
    ("rgb_mct0", "rgb8", "j2k", ["-mct", "0"]),
    ("rgb_I", "rgb8", "jp2", ["-I"]),
    ("rgb_I_mct0", "rgb8", "j2k", ["-I", "-mct", "0", "-n", "2"]),
    ("rgb_tiles_layers_I", "rgb8", "j2k", ["-I", "-t", "100,100", "-n", "3", "-r", "40,20,10"]),
    ("rgb12_layers", "rgb12", "jp2", ["-r", "40,20,10", "-t", "100,100", "-n", "2"]),
    ("four8", "four8", "j2k", ["-mct", "0"]),
    ("four8_mct1", "four8", "j2k", ["-mct", "1"]),
    ("four8_I", "four8", "j2k", ["-I", "-mct", "0", "-b", "32,32"]),
    ("g8_rpcl", "grey8", "j2k", ["-p", "RPCL"]),
    ("g8_bypass", "grey8", "j2k", ["-M", "1"]),
    ("g8_sop", "grey8", "j2k", ["-SOP"]),
    ("g8_eph", "grey8", "j2k", ["-EPH"]),
    ("g8_prec_halving", "grey8", "j2k", ["-c", "[64,64]"]),
    ("g8_tileparts", "grey8", "j2k", ["-TP", "R", "-t", "100,100"]),
]


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(out):
    inputs = {}
    for seed, (name, (components, depth)) in enumerate(sorted(SOURCES.items())):
        data = picture(components, depth, seed + 7)
        if components in (1, 3):
            path = os.path.join(out, "j2k_in_%s.%s" % (name, "pgm" if components == 1 else "ppm"))
            write_netpbm(path, data, components, depth)
            extra = []
        else:
            path = os.path.join(out, "j2k_in_%s.raw" % name)
            write_raw(path, data, components, depth)
            extra = ["-F", "%d,%d,%d,%d,u" % (W, H, components, depth)]
        inputs[name] = (path, extra, data, components, depth)

    for name, source, ext, options in CASES:
        path, extra, data, components, depth = inputs[source]
        stream = os.path.join(out, "%s.%s" % (name, ext))
        run(["opj_compress", "-i", path, "-o", stream] + extra + options)
        with open(os.path.join(out, name + ".src"), "wb") as f:
            f.write(data)
        layered = "-r" in options
        for suffix, more in [("", [])] + ([(".l1", ["-l", "1"])] if layered else []):
            if components in (1, 3):
                decoded = os.path.join(out, "%s%s.dec.%s" % (name, suffix, "pgm" if components == 1 else "ppm"))
                run(["opj_decompress", "-i", stream, "-o", decoded] + more)
                samples = read_netpbm(decoded)
            else:
                decoded = os.path.join(out, "%s%s.dec.raw" % (name, suffix))
                run(["opj_decompress", "-i", stream, "-o", decoded] + more)
                samples = read_raw(decoded, components, depth)
            with open(os.path.join(out, name + suffix + ".ref"), "wb") as f:
                f.write(samples)


def cached(out):
    """Every test program runs the generators; the encoder runs once per
    version of this script, and later runs copy its files."""
    with open(__file__, "rb") as f:
        key = hashlib.sha256(f.read()).hexdigest()[:16]
    cache = os.path.join(tempfile.gettempdir(), "zorva_j2k_fixtures_" + key)
    if not os.path.isfile(os.path.join(cache, "complete")):
        work = tempfile.mkdtemp(prefix="zorva_j2k_work_")
        main(work)
        open(os.path.join(work, "complete"), "w").close()
        try:
            os.rename(work, cache)
        except OSError:
            shutil.rmtree(work, ignore_errors=True)  # another run got there first
    for name in os.listdir(cache):
        if name != "complete":
            shutil.copyfile(os.path.join(cache, name), os.path.join(out, name))


if __name__ == "__main__":
    cached(sys.argv[1] if len(sys.argv) > 1 else ".")
