#pragma once

// What Python's own byte handling (zlib, struct) reads from a PNG or BMP
// file: its format, size in pixels and the colours at some points. The
// files are never read back by the engine that wrote them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

struct ImageProbe {
    std::string format;  // "PNG", "BMP" or what the reader says is wrong
    int width = 0;
    int height = 0;
    std::vector<Rgb> samples;  // one per point asked for
};

// Any 8-bit RGB or RGBA PNG (all five row filters, IDAT in pieces) and any
// uncompressed 24- or 32-bit BMP (rows bottom-up or top-down).
inline constexpr const char* kImageProbeScript = R"PY(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
points = [tuple(int(v) for v in p.split(',')) for p in sys.argv[2:]]
def png():
    pos, idat, w, h = 8, b'', 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            if depth != 8 or ctype not in (2, 6): raise SystemExit('unsupported PNG %d %d' % (depth, ctype))
            bpp = 3 if ctype == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, rows, prev, stride = zlib.decompress(idat), [], bytearray(w * bpp), w * bpp
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])
def bmp():
    offset, = struct.unpack('<I', data[10:14])
    w, h, planes, bits, comp = struct.unpack('<iiHHI', data[18:34])
    if bits not in (24, 32) or comp not in (0, 3): raise SystemExit('unsupported BMP %d %d' % (bits, comp))
    stride = (w * bits // 8 + 3) // 4 * 4
    def at(x, y):
        row = (abs(h) - 1 - y) if h > 0 else y
        i = offset + row * stride + x * bits // 8
        return (data[i + 2], data[i + 1], data[i])
    return w, abs(h), at
if data[:8] == b'\x89PNG\r\n\x1a\n': kind, (w, h, at) = 'PNG', png()
elif data[:2] == b'BM': kind, (w, h, at) = 'BMP', bmp()
else: raise SystemExit('neither PNG nor BMP')
print(kind, w, h)
for x, y in points: print(*at(x, y))
)PY";

inline ImageProbe ProbeImage(const std::string& path, const std::vector<std::pair<int, int>>& points) {
    std::vector<std::string> args = {path};
    for (const auto& [x, y] : points) args.push_back(std::to_string(x) + "," + std::to_string(y));
    std::istringstream out(RunPython(kImageProbeScript, args));
    ImageProbe probe;
    out >> probe.format >> probe.width >> probe.height;
    for (size_t i = 0; i < points.size(); ++i) {
        Rgb c;
        out >> c.r >> c.g >> c.b;
        probe.samples.push_back(c);
    }
    return probe;
}

}  // namespace testsupport
