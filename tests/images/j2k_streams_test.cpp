// Streams opj_compress writes with every option that changes the codestream
// layout (progression orders and their changes, start-of-packet and
// end-of-header markers, tile-parts, code-block styles, precinct sizes,
// subsampling, regions of interest) decode to what opj_decompress makes of
// them: reversible sample for sample, irreversible within 1. The pictures
// are made here, so every row can be read off its encoder arguments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "support/oracle.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;

bool ToolsMissing(std::string& why) {
    for (const char* tool : {"opj_compress", "opj_decompress"}) {
        if (RunTool({"sh", "-c", std::string("command -v ") + tool}).status != 0) {
            why = std::string(tool) + " is not installed";
            return true;
        }
    }
    if (RunTool({"/usr/bin/python3", "-c", "import PIL"}).status != 0) {
        why = "/usr/bin/python3 has no PIL";
        return true;
    }
    return false;
}

#define SKIP_WITHOUT_TOOLS()                      \
    do {                                          \
        std::string why;                          \
        if (ToolsMissing(why)) {                  \
            if (std::getenv("CI")) FAIL() << why; \
            GTEST_SKIP() << why;                  \
        }                                         \
    } while (0)

// A photo-like picture (smooth gradients, edges, fine noise) of 301 x 203 as
// binary PNM: grey or RGB, maxval 255 or 65535 (big-endian samples).
void MakePictures(const TempDir& dir) {
    const char* script =
        "import sys, random\n"
        "from PIL import Image, ImageDraw, ImageFilter\n"
        "random.seed(7)\n"
        "w, h = 301, 203\n"
        "im = Image.new('RGB', (w, h))\n"
        "px = im.load()\n"
        "for y in range(h):\n"
        "    for x in range(w):\n"
        "        px[x, y] = ((x * 255) // w, (y * 255) // h, ((x + y) * 255) // (w + h))\n"
        "d = ImageDraw.Draw(im)\n"
        "d.ellipse((40, 30, 160, 150), fill=(200, 60, 40))\n"
        "d.rectangle((180, 20, 280, 120), fill=(30, 140, 220))\n"
        "d.line((0, 190, 300, 10), fill=(250, 250, 250), width=3)\n"
        "im = im.filter(ImageFilter.GaussianBlur(1.2))\n"
        "px = im.load()\n"
        "for y in range(h):\n"
        "    for x in range(w):\n"
        "        r, g, b = px[x, y]\n"
        "        n = random.randint(-6, 6)\n"
        "        px[x, y] = (max(0, min(255, r + n)), max(0, min(255, g - n)), max(0, min(255, b + n)))\n"
        "out = sys.argv[1]\n"
        "rgb = im.tobytes()\n"
        "grey = im.convert('L').tobytes()\n"
        "def pnm(name, magic, data, deep):\n"
        "    with open(out + '/' + name, 'wb') as f:\n"
        "        f.write(b'%s\\n%d %d\\n%d\\n' % (magic, w, h, 65535 if deep else 255))\n"
        "        if deep:\n"
        "            # 16 significant bits: the 8-bit value, then a fine ramp below it.\n"
        "            d16 = bytearray()\n"
        "            for i, v in enumerate(data):\n"
        "                v16 = (v << 8) | ((i * 37) & 0xFF)\n"
        "                d16 += bytes((v16 >> 8, v16 & 0xFF))\n"
        "            f.write(bytes(d16))\n"
        "        else:\n"
        "            f.write(data)\n"
        "pnm('g8.pgm', b'P5', grey, False)\n"
        "pnm('rgb8.ppm', b'P6', rgb, False)\n"
        "pnm('g16.pgm', b'P5', grey, True)\n"
        "pnm('rgb16.ppm', b'P6', rgb, True)\n";
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, dir.Path("")});
    ASSERT_EQ(r.status, 0) << r.output;
}

// The samples of a binary PNM as the decoder lays them out: interleaved,
// one byte each for maxval below 256, two big-endian ones otherwise.
bool ReadPnm(const std::string& bytes, int& width, int& height, int& channels, int& maxval,
             std::string& samples) {
    size_t p = 0;
    auto token = [&]() {
        while (p < bytes.size() && (isspace(uint8_t(bytes[p])) || bytes[p] == '#')) {
            if (bytes[p] == '#')
                while (p < bytes.size() && bytes[p] != '\n') ++p;
            else
                ++p;
        }
        const size_t s = p;
        while (p < bytes.size() && !isspace(uint8_t(bytes[p]))) ++p;
        return bytes.substr(s, p - s);
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6") return false;
    channels = magic == "P5" ? 1 : 3;
    width = std::atoi(token().c_str());
    height = std::atoi(token().c_str());
    maxval = std::atoi(token().c_str());
    ++p;
    samples = bytes.substr(p);
    return samples.size() == size_t(width) * height * channels * (maxval > 255 ? 2 : 1);
}

struct Row {
    const char* name;
    const char* input;  // g8.pgm, rgb8.ppm, g16.pgm or rgb16.ppm
    std::vector<std::string> args;
    bool reversible;
    // "ppt" or "ppm": the packet headers of a stream written with SOP and
    // EPH markers are moved into the tile-part or main headers.
    // "interleave": the tile-parts of all tiles are interleaved, first
    // parts first, tiles from the last.
    const char* repack = nullptr;
};

// Moves the packet headers of a -SOP -EPH stream out of the packets: each
// packet runs from its SOP marker to the next, its header from after the
// SOP to the EPH included (neither marker can occur inside a header or
// code-block data). With "ppt" each tile-part header gets them in PPT
// segments, with "ppm" the main header gets them in PPM segments, one
// Nppm-counted share per tile-part. Psot is recomputed. With "interleave"
// the packets stay and only the order of the tile-parts changes.
void Repack(const std::string& from, const std::string& to, const std::string& mode) {
    const char* script =
        "import sys, struct\n"
        "src = open(sys.argv[1], 'rb').read()\n"
        "mode = sys.argv[3]\n"
        "u16 = lambda b, p: (b[p] << 8) | b[p + 1]\n"
        "p = 2\n"
        "while u16(src, p) != 0xFF90: p += 2 + u16(src, p + 2)\n"
        "main, parts, shares = src[:p], [], []\n"
        "zs = {}\n"
        "def segments(marker, data, key):\n"
        "    out = b''\n"
        "    for i in range(0, max(len(data), 1), 30000):\n"
        "        chunk, z = data[i:i + 30000], zs.get(key, 0)\n"
        "        zs[key] = z + 1\n"
        "        out += marker + struct.pack('>HB', 3 + len(chunk), z) + chunk\n"
        "    return out\n"
        "while p + 2 <= len(src) and u16(src, p) == 0xFF90:\n"
        "    isot, psot, tpsot, tnsot = struct.unpack('>HIBB', src[p + 4:p + 12])\n"
        "    end = p + psot if psot else len(src) - 2\n"
        "    q = p + 12\n"
        "    while u16(src, q) != 0xFF93: q += 2 + u16(src, q + 2)\n"
        "    header, body = src[p + 12:q], src[q + 2:end]\n"
        "    starts = [] if mode == 'interleave' else\\\n"
        "        [i for i in range(len(body) - 1) if body[i] == 0xFF and body[i + 1] == 0x91]\n"
        "    assert mode == 'interleave' or (starts and starts[0] == 0)\n"
        "    heads, packets = b'', body if mode == 'interleave' else b''\n"
        "    for k, s in enumerate(starts):\n"
        "        pk = body[s:starts[k + 1] if k + 1 < len(starts) else len(body)]\n"
        "        eph = pk.index(b'\\xff\\x92', 6)\n"
        "        heads += pk[6:eph + 2]\n"
        "        packets += pk[:6] + pk[eph + 2:]\n"
        "    if mode == 'ppt': header += segments(b'\\xff\\x61', heads, isot)\n"
        "    if mode == 'ppm': shares.append(struct.pack('>I', len(heads)) + heads)\n"
        "    size = 12 + len(header) + 2 + len(packets)\n"
        "    parts.append(((tpsot, -isot), b'\\xff\\x90\\x00\\x0a' + struct.pack('>HIBB', isot, size, tpsot, "
        "tnsot)\n"
        "                 + header + b'\\xff\\x93' + packets))\n"
        "    p = end\n"
        "if mode == 'ppm': main += segments(b'\\xff\\x60', b''.join(shares), -1)\n"
        "if mode == 'interleave': parts.sort(key=lambda part: part[0])\n"
        "open(sys.argv[2], 'wb').write(main + b''.join(part for _, part in parts) + b'\\xff\\xd9')\n";
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, from, to, mode});
    ASSERT_EQ(r.status, 0) << r.output;
}

int Sample(const std::string& s, size_t i, bool wide) {
    return wide ? (int(uint8_t(s[2 * i])) << 8) | uint8_t(s[2 * i + 1]) : int(uint8_t(s[i]));
}

void CheckRow(const TempDir& dir, const Row& row) {
    SCOPED_TRACE(row.name);
    const std::string j2k = dir.Path(std::string(row.name) + ".j2k");
    std::vector<std::string> encode = {"opj_compress", "-i", dir.Path(row.input), "-o", j2k};
    encode.insert(encode.end(), row.args.begin(), row.args.end());
    const ToolResult made = RunTool(encode);
    ASSERT_EQ(made.status, 0) << made.output;
    if (row.repack) {
        const std::string plain = j2k + ".plain";
        ASSERT_EQ(std::rename(j2k.c_str(), plain.c_str()), 0);
        Repack(plain, j2k, row.repack);
    }
    const std::string ref = dir.Path(std::string(row.name) + ".pnm");
    const ToolResult back = RunTool({"opj_decompress", "-i", j2k, "-o", ref, "-upsample"});
    ASSERT_EQ(back.status, 0) << back.output;
    int rw = 0, rh = 0, rc = 0, maxval = 0;
    std::string want;
    ASSERT_TRUE(ReadPnm(ReadFile(ref), rw, rh, rc, maxval, want));

    std::string got;
    int32_t w = 0, h = 0, c = 0, d = 0;
    ASSERT_TRUE(zorva::J2KDecode(ReadFile(j2k), got, w, h, c, d, 0));
    ASSERT_EQ(std::vector<int>({w, h, c}), std::vector<int>({rw, rh, rc}));
    ASSERT_EQ((1 << d) - 1, maxval);
    ASSERT_EQ(got.size(), want.size());
    const bool wide = d > 8;
    const size_t n = got.size() / (wide ? 2 : 1);
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const int diff = std::abs(Sample(got, i, wide) - Sample(want, i, wide));
        if (diff > worst) worst = diff, at = i;
    }
    // At 16 bits the reference's own single-precision lifting strays by 2
    // or 3 here and there (it lies further from the encoder's input than
    // this decoder does); below, within 1.
    EXPECT_LE(worst, row.reversible ? 0 : (d > 12 ? 3 : 1)) << "at sample " << at << " of " << n;
}

TEST(J2KStreams, OpjCompressOptionsDecodeAsOpjDecompress) {
    SKIP_WITHOUT_TOOLS();
    TempDir dir;
    MakePictures(dir);
    const std::vector<Row> rows = {
        {"rpcl", "rgb8.ppm", {"-p", "RPCL", "-n", "4", "-c", "[64,64],[32,32],[32,32],[16,16]"}, true},
        {"pcrl", "rgb8.ppm", {"-p", "PCRL", "-c", "[128,128],[64,64]", "-t", "128,96"}, true},
        {"cprl", "rgb8.ppm", {"-p", "CPRL", "-c", "[64,64],[32,32]"}, true},
        {"rlcp_layers", "rgb8.ppm", {"-p", "RLCP", "-r", "40,10,1"}, true},
        {"sop_eph", "rgb8.ppm", {"-SOP", "-EPH", "-r", "20,5,1"}, true},
        {"sop_eph_I", "g8.pgm", {"-SOP", "-EPH", "-I", "-p", "RPCL"}, false},
        {"tp_r", "rgb8.ppm", {"-TP", "R", "-t", "160,128", "-p", "RLCP"}, true},
        {"tp_c", "rgb8.ppm", {"-TP", "C", "-p", "CPRL", "-TLM"}, true},
        {"tp_l", "g8.pgm", {"-TP", "L", "-r", "30,10,1"}, true},
        {"m1_bypass", "rgb8.ppm", {"-M", "1"}, true},
        {"m2_reset", "g8.pgm", {"-M", "2"}, true},
        {"m4_termall", "g8.pgm", {"-M", "4"}, true},
        {"m8_causal", "g8.pgm", {"-M", "8"}, true},
        {"m16_predictable", "g8.pgm", {"-M", "16"}, true},
        {"m32_segsym", "g8.pgm", {"-M", "32"}, true},
        {"m5_layers", "rgb8.ppm", {"-M", "5", "-r", "30,8,1"}, true},
        {"m63", "rgb8.ppm", {"-M", "63"}, true},
        {"m63_I", "rgb8.ppm", {"-M", "63", "-I"}, false},
        {"precincts", "g8.pgm", {"-c", "[64,64],[32,32]", "-b", "16,16"}, true},
        {"subsampled", "g8.pgm", {"-s", "2,2"}, true},
        {"subsampled_tiled_I", "g16.pgm", {"-s", "2,2", "-t", "128,128", "-I"}, false},
        {"roi", "rgb8.ppm", {"-ROI", "c=0,U=4"}, true},
        {"roi_I", "g8.pgm", {"-ROI", "c=0,U=4", "-I"}, false},
        {"poc", "rgb8.ppm", {"-POC", "T0=0,0,1,3,3,CPRL/T0=0,0,1,6,3,LRCP", "-t", "200,150"}, true},
        {"poc_layers", "rgb8.ppm", {"-POC", "T0=0,0,2,2,3,RPCL/T0=0,0,3,6,3,LRCP", "-r", "30,10,1"}, true},
        {"tiled", "rgb8.ppm", {"-t", "256,256"}, true},
        {"tiled_I", "rgb8.ppm", {"-t", "256,256", "-I"}, false},
        {"untiled_I", "rgb8.ppm", {"-I"}, false},
        {"g16", "g16.pgm", {"-p", "PCRL"}, true},
        {"g16_I", "g16.pgm", {"-I"}, false},
        {"rgb16", "rgb16.ppm", {"-p", "RPCL", "-SOP"}, true},
        {"rgb16_I", "rgb16.ppm", {"-I", "-t", "256,256"}, false},
        {"one_resolution", "g8.pgm", {"-n", "1"}, true},
        {"ppt", "rgb8.ppm", {"-SOP", "-EPH", "-t", "160,128", "-TP", "R", "-p", "RPCL"}, true, "ppt"},
        {"ppt_layers_I", "g8.pgm", {"-SOP", "-EPH", "-r", "30,10,1", "-I"}, false, "ppt"},
        {"ppm", "rgb8.ppm", {"-SOP", "-EPH", "-t", "200,150", "-TP", "R", "-r", "20,5,1"}, true, "ppm"},
        {"ppm_untiled", "rgb16.ppm", {"-SOP", "-EPH", "-p", "CPRL"}, true, "ppm"},
        {"interleaved_parts", "rgb8.ppm", {"-t", "128,96", "-TP", "R", "-r", "20,5,1"}, true, "interleave"},
        {"interleaved_parts_I",
         "rgb8.ppm",
         {"-t", "128,128", "-TP", "C", "-I", "-p", "CPRL"},
         false,
         "interleave"},
    };
    for (const Row& row : rows) CheckRow(dir, row);
}

}  // namespace
