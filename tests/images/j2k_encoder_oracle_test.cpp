// The JPEG 2000 encoder judged by readers that share no code with it:
// opj_decompress (pixels, and its silence about the stream), opj_dump (what
// the main header declares), python3-pil (which reads through its own
// openjpeg binding), and our own decoder beside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "images/j2k_encoder.h"
#include "support/oracle.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using testsupport::WriteFile;

// Samples interleaved by pixel, one byte each up to 8 bits, two (high byte
// first) above: the encoder's input and every decoder's output here.
struct Picture {
    int width = 0, height = 0, components = 0, depth = 0;
    std::string samples;

    size_t Count() const { return size_t(width) * size_t(height) * size_t(components); }
    int At(size_t i) const {
        if (depth > 8) return (int(uint8_t(samples[2 * i])) << 8) | uint8_t(samples[2 * i + 1]);
        return uint8_t(samples[i]);
    }
};

void PutSample(std::string& s, int depth, int v) {
    if (depth > 8) s.push_back(char(uint8_t(v >> 8)));
    s.push_back(char(uint8_t(v)));
}

// Smooth ramps, a hard-edged block and a little deterministic noise, over
// the whole range of the depth: 16-bit samples reach above 0x7FFF, which an
// encoder reading them as signed would get wrong.
Picture Synthetic(int width, int height, int components, int depth, unsigned seed) {
    Picture p{width, height, components, depth, {}};
    const int top = (1 << depth) - 1;
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                state = state * 1664525u + 1013904223u;
                double v = (c % 2 == 0 ? double(x) / (width - 1) : double(y) / (height - 1)) * 0.8;
                if (c == 2) v = 0.8 - v;
                if (x > width / 3 && x < width / 2 && y > height / 4 && y < 2 * height / 3)
                    v = c == 1 ? 1.0 : 0.05;
                v += double(state >> 24) / 255.0 * 0.2;
                PutSample(p.samples, depth, std::clamp(int(std::lround(v * top)), 0, top));
            }
    return p;
}

// P5, P6 and P7 as opj_decompress writes them (a comment after the magic,
// two bytes per sample above maxval 255).
bool ReadPnm(const std::string& path, Picture& p) {
    const std::string f = ReadFile(path);
    size_t pos = 0;
    auto token = [&]() {
        std::string t;
        while (pos < f.size()) {
            if (f[pos] == '#') {
                while (pos < f.size() && f[pos] != '\n') ++pos;
            } else if (isspace(uint8_t(f[pos]))) {
                if (!t.empty()) break;
                ++pos;
            } else {
                t.push_back(f[pos++]);
            }
        }
        return t;
    };
    const std::string magic = token();
    int maxval = 0;
    if (magic == "P5" || magic == "P6") {
        p.width = std::atoi(token().c_str());
        p.height = std::atoi(token().c_str());
        maxval = std::atoi(token().c_str());
        p.components = magic == "P5" ? 1 : 3;
    } else if (magic == "P7") {
        for (std::string key = token(); !key.empty() && key != "ENDHDR"; key = token()) {
            const std::string value = token();
            if (key == "WIDTH") p.width = std::atoi(value.c_str());
            if (key == "HEIGHT") p.height = std::atoi(value.c_str());
            if (key == "DEPTH") p.components = std::atoi(value.c_str());
            if (key == "MAXVAL") maxval = std::atoi(value.c_str());
        }
    } else {
        return false;
    }
    ++pos;  // the single blank after the header
    p.depth = 0;
    while ((1 << p.depth) - 1 < maxval) ++p.depth;
    const size_t bytes = p.Count() * (maxval > 255 ? 2 : 1);
    if (p.width < 1 || p.height < 1 || maxval < 1 || pos + bytes != f.size()) return false;
    p.samples = f.substr(pos, bytes);
    return true;
}

int MaxDifference(const Picture& a, const Picture& b) {
    if (a.Count() != b.Count() || a.depth != b.depth) return 1 << 20;
    int worst = 0;
    for (size_t i = 0; i < a.Count(); ++i) worst = std::max(worst, std::abs(a.At(i) - b.At(i)));
    return worst;
}

double Psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.Count(); ++i) {
        const double d = a.At(i) - b.At(i);
        sum += d * d;
    }
    const double peak = (1 << a.depth) - 1;
    return sum == 0 ? 99.0 : 10 * std::log10(peak * peak * double(a.Count()) / sum);
}

bool Mentions(const std::string& text, const char* what) {
    std::string lower = text;
    for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
    return lower.find(what) != std::string::npos;
}

// opj_decompress's reading of a file, all layers (0) or the first few; a
// test failure when it complains in any way.
Picture OpjDecode(const TempDir& dir, const std::string& file, int layers = 0) {
    const std::string out = dir.Path("opj_" + std::to_string(layers) + ".pnm");
    std::vector<std::string> argv = {"opj_decompress", "-i", file, "-o", out};
    if (layers > 0) argv.insert(argv.end(), {"-l", std::to_string(layers)});
    const ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Mentions(r.output, "warning")) << r.output;
    EXPECT_FALSE(Mentions(r.output, "error")) << r.output;
    Picture p;
    EXPECT_TRUE(ReadPnm(out, p)) << "opj_decompress wrote no readable " << out;
    return p;
}

Picture OursDecode(const std::string& bytes, int layers = 0) {
    Picture p;
    int32_t w = 0, h = 0, c = 0, d = 0;
    EXPECT_TRUE(zorva::J2KDecode(bytes, p.samples, w, h, c, d, layers));
    p.width = w, p.height = h, p.components = c, p.depth = d;
    return p;
}

// What python3-pil makes of a file: its mode and its raw bytes.
struct PilImage {
    std::string mode;
    int width = 0, height = 0;
    std::string bytes;
};

PilImage PilDecode(const TempDir& dir, const std::string& file) {
    PilImage im;
    const std::string raw = dir.Path("pil.raw");
    const ToolResult r = RunTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\n"
                                  "im = Image.open(sys.argv[1])\nim.load()\n"
                                  "open(sys.argv[2], 'wb').write(im.tobytes())\n"
                                  "print(im.mode, im.size[0], im.size[1])\n",
                                  file, raw});
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream(r.output) >> im.mode >> im.width >> im.height;
    im.bytes = ReadFile(raw);
    return im;
}

// The bytes PIL holds for an exactly decoded picture. Its openjpeg
// binding widens grey deeper than 8 bits to I;16 (little-endian, shifted to
// the top), widens shallow samples to 8 bits, and rounds deep colour
// samples to 8 bits, the top half step wrapping to 0 (seen on opj_compress's
// own streams).
std::string PilExpected(const Picture& p) {
    std::string out;
    for (size_t i = 0; i < p.Count(); ++i) {
        const int v = p.At(i);
        if (p.components == 1 && p.depth > 8) {
            const int wide = v << (16 - p.depth);
            out.push_back(char(uint8_t(wide)));
            out.push_back(char(uint8_t(wide >> 8)));
        } else if (p.depth > 8) {
            const int s = p.depth - 8;
            out.push_back(char(uint8_t((v + (1 << (s - 1))) >> s)));  // wraps at the top, as PIL does
        } else {
            out.push_back(char(uint8_t(v << (8 - p.depth))));
        }
    }
    return out;
}

// The parts of opj_dump's report the tests look at.
struct Dump {
    int tileW = -1, tileH = -1, tilesAcross = -1, tilesDown = -1, layers = -1, progression = -1, mct = -1;
    struct Component {
        int precision = -1, resolutions = -1, blockW = -1, blockH = -1, style = -1, reversible = -1;
        std::vector<std::pair<int, int>> precincts;  // exponents per resolution
        std::vector<std::pair<int, int>> steps;      // (mantissa, exponent) per subband
    };
    std::vector<Component> components;
    int cocMarkers = 0;
};

int Field(const std::string& text, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\b" + key + "=(?:0x)?([0-9a-fA-F]+)"))) return -1;
    return int(std::strtol(m[1].str().c_str(), nullptr, key == "csty" ? 16 : 10));
}

std::vector<std::pair<int, int>> Pairs(const std::string& line) {
    std::vector<std::pair<int, int>> out;
    const std::regex pair("\\((\\d+),(\\d+)\\)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::atoi((*it)[1].str().c_str()), std::atoi((*it)[2].str().c_str()));
    return out;
}

Dump OpjDump(const std::string& file) {
    const ToolResult r = RunTool({"opj_dump", "-i", file});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Mentions(r.output, "warning")) << r.output;
    EXPECT_FALSE(Mentions(r.output, "error")) << r.output;
    Dump d;
    const std::string& t = r.output;
    const size_t info = t.find("Image info {"), main = t.find("Codestream info from main header");
    const size_t tile = t.find("default tile {");
    if (info == std::string::npos || main == std::string::npos || tile == std::string::npos) {
        ADD_FAILURE() << "unexpected opj_dump report:\n" << t;
        return d;
    }
    const std::string head = t.substr(main, tile - main);
    d.tileW = Field(head, "tdx"), d.tileH = Field(head, "tdy");
    d.tilesAcross = Field(head, "tw"), d.tilesDown = Field(head, "th");
    const std::string def = t.substr(tile, t.find("comp 0 {", tile) - tile);
    d.layers = Field(def, "numlayers"), d.progression = Field(def, "prg"), d.mct = Field(def, "mct");
    for (int c = 0;; ++c) {
        const size_t at = t.find("comp " + std::to_string(c) + " {", tile);
        if (at == std::string::npos) break;
        const size_t end = t.find("}", at);
        const std::string block = t.substr(at, end - at);
        Dump::Component comp;
        comp.resolutions = Field(block, "numresolutions");
        comp.style = Field(block, "csty");
        comp.reversible = Field(block, "qmfbid");
        std::smatch m;
        if (std::regex_search(block, m, std::regex("cblkw=2\\^(\\d+)")))
            comp.blockW = std::atoi(m[1].str().c_str());
        if (std::regex_search(block, m, std::regex("cblkh=2\\^(\\d+)")))
            comp.blockH = std::atoi(m[1].str().c_str());
        if (std::regex_search(block, m, std::regex("preccintsize \\(w,h\\)=([^\\n]*)")))
            comp.precincts = Pairs(m[1]);
        if (std::regex_search(block, m, std::regex("stepsizes \\(m,e\\)=([^\\n]*)")))
            comp.steps = Pairs(m[1]);
        const size_t compInfo = t.find("component " + std::to_string(c) + " {", info);
        if (compInfo != std::string::npos && compInfo < main)
            comp.precision = Field(t.substr(compInfo, t.find("}", compInfo) - compInfo), "prec");
        d.components.push_back(comp);
    }
    for (size_t at = t.find("type=0xff53"); at != std::string::npos; at = t.find("type=0xff53", at + 1))
        ++d.cocMarkers;
    return d;
}

// One encoder setting on a 250 x 170 picture. blockExponents empty means
// the argument is null.
struct Setting {
    const char* name;
    int components, depth, levels, tileSize, layers, precinctBlocks;
    std::vector<int> blockExponents;
    bool jp2, lossless;
};

int BlockExponent(const Setting& s, int c) {
    if (size_t(c) < s.blockExponents.size() && s.blockExponents[c] >= 2 && s.blockExponents[c] <= 6)
        return s.blockExponents[c];
    return 6;
}

std::string Encode(const Picture& p, const Setting& s, int targetBytes = 0, bool energyLayers = false,
                   bool rdLayers = false) {
    return zorva::J2KEncode(p.samples, p.width, p.height, p.components, s.levels, s.jp2, s.lossless,
                            s.tileSize, s.layers, s.precinctBlocks, p.depth,
                            s.blockExponents.empty() ? nullptr : &s.blockExponents, energyLayers, targetBytes,
                            rdLayers);
}

// Every value of each parameter appears, mixed rather than crossed, with
// the awkward pairs: tile 100 with NL 6 (the lowest resolution of a tile is
// 2 samples wide), precincts inside tiles at non-zero origins, and three
// code-block sizes under precincts on three components.
const std::vector<Setting>& Settings() {
    static const std::vector<Setting> rows = {
        {"grey8 NL1 one tile {5}", 1, 8, 1, 0, 1, 0, {5}, false, true},
        {"grey1 NL2 tiles64 precincts1 jp2", 1, 1, 2, 64, 1, 1, {}, true, true},
        {"grey12 NL3 tiles100 3 layers precincts3 {4,6,2}", 1, 12, 3, 100, 3, 3, {4, 6, 2}, false, true},
        {"grey16 NL6 tiles100 jp2", 1, 16, 6, 100, 1, 0, {}, true, true},
        {"rgb8 NL5 one tile 3 layers precincts4 {4,6,2} jp2", 3, 8, 5, 0, 3, 4, {4, 6, 2}, true, true},
        {"rgb12 NL4 tiles64 precincts4 {5}", 3, 12, 4, 64, 1, 4, {5}, false, true},
        {"rgb16 NL2 tiles100 3 layers precincts1 {4,6,2}", 3, 16, 2, 100, 3, 1, {4, 6, 2}, false, true},
        {"rgb1 NL1 tiles64", 3, 1, 1, 64, 1, 0, {}, false, true},
        {"four8 NL3 tiles64 3 layers precincts3 {4,6,2} jp2", 4, 8, 3, 64, 3, 3, {4, 6, 2}, true, true},
        {"four16 NL6 one tile {5}", 4, 16, 6, 0, 1, 0, {5}, false, true},
        {"four12 NL2 tiles100 precincts1 jp2", 4, 12, 2, 100, 1, 1, {}, true, true},
        {"lossy rgb8 NL6 tiles100 precincts4 jp2", 3, 8, 6, 100, 1, 4, {}, true, false},
        {"lossy grey8 NL4 tiles64 3 layers precincts1 {5}", 1, 8, 4, 64, 3, 1, {5}, false, false},
        {"lossy grey12 NL3 one tile precincts3 {4,6,2} jp2", 1, 12, 3, 0, 1, 3, {4, 6, 2}, true, false},
        {"lossy rgb16 NL5 tiles64 3 layers {4,6,2}", 3, 16, 5, 64, 3, 0, {4, 6, 2}, false, false},
        {"lossy four8 NL1 tiles100 precincts3", 4, 8, 1, 100, 1, 3, {}, false, false},
    };
    return rows;
}

// The header opj_dump reads back says what each row asked for: tile grid,
// NL, per-component code-block sizes (a COC for each component not at 64),
// precinct exponents (floor(log2(blocks)) + 6, or 15 without precincts),
// layers, LRCP, the transform, and for the 9/7 path steps below two
// samples, the finest on LL.
TEST(J2KEncodeOracle, HeaderDeclaresWhatWasAsked) {
    TempDir dir;
    for (const Setting& s : Settings()) {
        SCOPED_TRACE(s.name);
        const Picture in = Synthetic(250, 170, s.components, s.depth, 7);
        const std::string bytes = Encode(in, s);
        ASSERT_FALSE(bytes.empty());
        const std::string file = dir.Path(s.jp2 ? "row.jp2" : "row.j2k");
        WriteFile(file, bytes);
        const Dump d = OpjDump(file);
        const int side = s.tileSize > 0 ? s.tileSize : 250;
        EXPECT_EQ(d.tileW, side);
        EXPECT_EQ(d.tileH, side);
        EXPECT_EQ(d.tilesAcross, (250 + side - 1) / side);
        EXPECT_EQ(d.tilesDown, (170 + side - 1) / side);
        EXPECT_EQ(d.layers, s.layers);
        EXPECT_EQ(d.progression, 0);
        EXPECT_EQ(d.mct, s.components == 3 ? 1 : 0);
        ASSERT_EQ(int(d.components.size()), s.components);
        int expectedCoc = 0;
        for (int c = 0; c < s.components; ++c) {
            SCOPED_TRACE("component " + std::to_string(c));
            const Dump::Component& comp = d.components[c];
            const int e = BlockExponent(s, c);
            expectedCoc += e != 6;
            EXPECT_EQ(comp.precision, s.depth);
            EXPECT_EQ(comp.resolutions, s.levels + 1);
            EXPECT_EQ(comp.blockW, e);
            EXPECT_EQ(comp.blockH, e);
            EXPECT_EQ(comp.reversible, s.lossless ? 1 : 0);
            EXPECT_EQ(comp.style, s.precinctBlocks > 0 ? 1 : 0);
            int pp = 15;
            if (s.precinctBlocks > 0) {
                pp = 6;
                for (int b = s.precinctBlocks; b > 1; b /= 2) ++pp;
            }
            const std::vector<std::pair<int, int>> precincts(s.levels + 1, {pp, pp});
            EXPECT_EQ(comp.precincts, precincts);
            ASSERT_EQ(comp.steps.size(), size_t(3 * s.levels + 1));
            if (!s.lossless) {
                // Steps below two sample units (scaled above 8 bits), the
                // finest on LL, whose synthesis function has the most energy.
                std::vector<double> steps;
                for (size_t b = 0; b < comp.steps.size(); ++b) {
                    const int gain = b == 0 ? 0 : (b % 3 == 0 ? 2 : 1);  // LL, then HL LH HH per level
                    const auto [mantissa, exponent] = comp.steps[b];
                    steps.push_back(std::ldexp(1.0 + mantissa / 2048.0, s.depth + gain - exponent));
                    EXPECT_LT(steps.back(), std::ldexp(2.0, std::max(0, s.depth - 8))) << "subband " << b;
                }
                EXPECT_EQ(std::min_element(steps.begin(), steps.end()) - steps.begin(), 0);
            }
        }
        EXPECT_EQ(d.cocMarkers, expectedCoc);
    }
}

// Every row decodes in opj_decompress without a word of complaint, in PIL
// and in our decoder. Reversible rows come back exactly in all three; on
// the 9/7 rows at full rate our decoder stays within 1 of opj_decompress.
TEST(J2KEncodeOracle, ThreeReadersAgreeWithTheInput) {
    TempDir dir;
    for (const Setting& s : Settings()) {
        SCOPED_TRACE(s.name);
        const Picture in = Synthetic(250, 170, s.components, s.depth, 11);
        const std::string bytes = Encode(in, s);
        ASSERT_FALSE(bytes.empty());
        const std::string file = dir.Path(s.jp2 ? "row.jp2" : "row.j2k");
        WriteFile(file, bytes);

        const Picture opj = OpjDecode(dir, file);
        ASSERT_EQ(opj.Count(), in.Count());
        const Picture ours = OursDecode(bytes);
        ASSERT_EQ(ours.Count(), in.Count());
        EXPECT_EQ(ours.depth, s.depth);
        if (s.lossless) {
            EXPECT_EQ(MaxDifference(opj, in), 0);
            EXPECT_TRUE(ours.samples == in.samples);
        } else {
            // opj_decompress runs the 9/7 path in single precision: at 16
            // bits its rounding drifts one step further.
            EXPECT_LE(MaxDifference(ours, opj), s.depth > 8 ? 2 : 1);
            // Every step is 2 samples; on this picture that stays above
            // 40 dB (the model below gives the exact figure on a photo). A
            // wrong colour transform or a lost band falls far below.
            EXPECT_GT(Psnr(in, opj), 35.0);
        }

        const PilImage pil = PilDecode(dir, file);
        EXPECT_EQ(pil.width, 250);
        EXPECT_EQ(pil.height, 170);
        if (s.lossless) {
            EXPECT_TRUE(pil.bytes == PilExpected(in)) << "PIL mode " << pil.mode;
        }
    }
}

// A photo-like picture made by PIL: gradients, grain and flat shapes.
const char* const kMakePhoto = R"PY(
import sys
from PIL import Image, ImageChops, ImageDraw
w = h = 512
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_90)
grain = Image.effect_noise((w, h), 12)
im = Image.merge("RGB", [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, blue)])
d = ImageDraw.Draw(im)
d.ellipse((100, 80, 300, 260), fill=(200, 40, 60))
d.rectangle((330, 40, 470, 400), fill=(20, 180, 90))
d.line((0, 500, 511, 300), fill=(250, 250, 10), width=5)
im.save(sys.argv[1] + "/photo.ppm")
im.convert("L").save(sys.argv[1] + "/photo.pgm")
)PY";

struct Photos {
    Picture rgb, grey;
    bool made = false;
};

const Photos& ThePhotos() {
    static const Photos photos = [] {
        Photos p;
        TempDir dir;
        WriteFile(dir.Path("make.py"), kMakePhoto);
        const ToolResult r = RunTool({"/usr/bin/python3", dir.Path("make.py"), dir.Path("")});
        p.made =
            r.status == 0 && ReadPnm(dir.Path("photo.ppm"), p.rgb) && ReadPnm(dir.Path("photo.pgm"), p.grey);
        if (!p.made) ADD_FAILURE() << "PIL could not make the photo: " << r.output;
        return p;
    }();
    return photos;
}

Setting Lossy(int layers) { return {"", 3, 8, 5, 0, layers, 0, {}, false, false}; }

// The 9/7 path computed independently in numpy from the standard's lifting
// steps (low-pass gain 1, high-pass gain 2, symmetric extension), the
// irreversible colour transform on three components, and the quantiser
// conforming decoders pair with their mid-interval reconstruction:
// q = sign(c) floor(|c| / step), read back as sign(q) (|q| + 1/2) step.
// Arguments: input PGM/PPM (sides even), NL, output raw, the steps in
// opj_dump's subband order (LL, then HL LH HH from the coarsest level).
const char* const kNineSevenModel = R"PY(
import sys
import numpy as np
from PIL import Image

A, B, G, D = -1.586134342059924, -0.052980118572961, 0.882911075530934, 0.443506852043971
K = 1.230174104914001


def neighbours(x, odd):
    if odd:
        return x[0::2], np.concatenate([x[2::2], x[-2:-1]])
    return np.concatenate([x[1:2], x[1:-1:2]]), x[1::2]


def fwd(x):
    x = x.copy()
    for c, odd in ((A, True), (B, False), (G, True), (D, False)):
        l, r = neighbours(x, odd)
        x[1 if odd else 0::2] += c * (l + r)
    return x[0::2] / K, x[1::2] * K


def inv(lo, hi):
    x = np.empty((lo.shape[0] * 2,) + lo.shape[1:])
    x[0::2], x[1::2] = lo * K, hi / K
    for c, odd in ((D, False), (G, True), (B, False), (A, True)):
        l, r = neighbours(x, odd)
        x[1 if odd else 0::2] -= c * (l + r)
    return x


def quant(c, step):
    q = np.sign(c) * np.floor(np.abs(c) / step)
    return np.where(q == 0, 0.0, np.sign(q) * (np.abs(q) + 0.5) * step)


def code(plane, levels, steps):
    details = []
    cur = plane
    for _ in range(levels):
        lo, hi = fwd(cur.T)
        ll, lh = fwd(lo.T)
        hl, hh = fwd(hi.T)
        details.append((hl, lh, hh))
        cur = ll
    cur = quant(cur, steps[0])
    for k, (hl, lh, hh) in enumerate(reversed(details)):
        s = steps[1 + 3 * k: 4 + 3 * k]
        lo = inv(cur, quant(lh, s[1])).T
        hi = inv(quant(hl, s[0]), quant(hh, s[2])).T
        cur = inv(lo, hi).T
    return cur


src, levels, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
steps = [float(v) for v in sys.argv[4].split(",")]
a = np.asarray(Image.open(src), dtype=float) - 128
if a.ndim == 2:
    rec = code(a, levels, steps)
else:
    r, g, b = a[..., 0], a[..., 1], a[..., 2]
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = -0.168736 * r - 0.331264 * g + 0.5 * b
    cr = 0.5 * r - 0.418688 * g - 0.081312 * b
    y, cb, cr = (code(p, levels, steps) for p in (y, cb, cr))
    rec = np.stack([y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb], axis=-1)
np.clip(np.rint(rec + 128), 0, 255).astype(np.uint8).tofile(out)
)PY";

// Full rate on the 9/7 path, 8-bit photo, NL 5: opj_decompress's picture is
// the model's (within 1: single against double precision) for the steps the
// header declares, ours is within 1 of opj_decompress's, and every sample is
// within 2 of the input, in one tile and in tiles of 100.
TEST(J2KEncodeOracle, IrreversibleAtFullRateOnAPhoto) {
    const Photos& photos = ThePhotos();
    ASSERT_TRUE(photos.made);
    TempDir dir;
    WriteFile(dir.Path("model.py"), kNineSevenModel);
    for (const Picture* in : {&photos.grey, &photos.rgb}) {
        const std::string pnm = dir.Path(in->components == 1 ? "photo.pgm" : "photo.ppm");
        WriteFile(pnm, std::string(in->components == 1 ? "P5" : "P6") + "\n512 512\n255\n" + in->samples);
        for (bool tiled : {false, true}) {
            SCOPED_TRACE(std::to_string(in->components) + " components" + (tiled ? ", tiles of 100" : ""));
            Setting s = Lossy(1);
            s.components = in->components;
            if (tiled) s.tileSize = 100;
            const std::string bytes = Encode(*in, s);
            const std::string file = dir.Path("photo.j2k");
            WriteFile(file, bytes);
            const Picture opj = OpjDecode(dir, file);
            EXPECT_LE(MaxDifference(OursDecode(bytes), opj), 1);
            EXPECT_LE(MaxDifference(opj, *in), 2);
            std::printf("9/7 full rate, %d components%s: max error %d, PSNR %.2f dB\n", in->components,
                        tiled ? ", tiles of 100" : "", MaxDifference(opj, *in), Psnr(*in, opj));
            if (tiled) continue;
            const Dump d = OpjDump(file);
            ASSERT_FALSE(d.components.empty());
            std::string steps;
            for (size_t b = 0; b < d.components[0].steps.size(); ++b) {
                const int gain = b == 0 ? 0 : (b % 3 == 0 ? 2 : 1);
                const auto [mantissa, exponent] = d.components[0].steps[b];
                const double step = std::ldexp(1.0 + mantissa / 2048.0, 8 + gain - exponent);
                steps += (b ? "," : "") + std::to_string(step);
            }
            const ToolResult model = RunTool({"/usr/bin/python3", dir.Path("model.py"), pnm,
                                              std::to_string(s.levels), dir.Path("model.raw"), steps});
            ASSERT_EQ(model.status, 0) << model.output;
            Picture expected = *in;
            expected.samples = ReadFile(dir.Path("model.raw"));
            EXPECT_LE(MaxDifference(opj, expected), 1);
        }
    }
}

// Whole-block layering (by resolution, or by energy) splits the full-rate
// stream into three layers: the first alone is coarser, all three give back
// exactly the one-layer stream's picture.
TEST(J2KEncodeOracle, LayersAddUpToTheFullRateResult) {
    const Photos& photos = ThePhotos();
    ASSERT_TRUE(photos.made);
    TempDir dir;
    const std::string one = dir.Path("one.j2k"), three = dir.Path("three.j2k");
    WriteFile(one, Encode(photos.rgb, Lossy(1)));
    const Picture full = OpjDecode(dir, one);
    for (bool energy : {false, true}) {
        SCOPED_TRACE(energy ? "energy layering" : "layering by resolution");
        WriteFile(three, Encode(photos.rgb, Lossy(3), 0, energy));
        const Picture first = OpjDecode(dir, three, 1), all = OpjDecode(dir, three);
        const double p1 = Psnr(photos.rgb, first), p3 = Psnr(photos.rgb, all);
        std::printf("three layers%s: PSNR first layer %.2f dB, all %.2f dB\n", energy ? " by energy" : "", p1,
                    p3);
        EXPECT_LT(p1, p3);
        EXPECT_TRUE(all.samples == full.samples);
    }
}

// The big-endian 32-bit Psot of the first SOT in a bare codestream.
int64_t FirstPsot(const std::string& s) {
    const size_t sot = s.find("\xFF\x90\x00\x0A", 0, 4);
    if (sot == std::string::npos || sot + 10 > s.size()) return -1;
    int64_t v = 0;
    for (size_t i = sot + 6; i < sot + 10; ++i) v = (v << 8) | uint8_t(s[i]);
    return v;
}

// A byte target bounds the packet data of a one-tile picture (Psot less
// the 12-byte SOT segment and 2-byte SOD), and more bytes buy more quality.
TEST(J2KEncodeOracle, ByteTargetBoundsThePacketData) {
    const Photos& photos = ThePhotos();
    ASSERT_TRUE(photos.made);
    TempDir dir;
    double previous = 0;
    for (int kb : {5, 20, 80}) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        const int target = kb * 1000;
        const std::string bytes = Encode(photos.rgb, Lossy(1), target);
        const int64_t psot = FirstPsot(bytes);
        ASSERT_GT(psot, 14);
        EXPECT_LE(psot - 14, target);
        const std::string file = dir.Path("target.j2k");
        WriteFile(file, bytes);
        const Picture opj = OpjDecode(dir, file);
        const double psnr = Psnr(photos.rgb, opj);
        std::printf("target %2d KB: packet data %lld bytes, PSNR %.2f dB (ours %.2f dB)\n", kb,
                    static_cast<long long>(psot - 14), psnr, Psnr(photos.rgb, OursDecode(bytes)));
        EXPECT_GT(psnr, previous);
        previous = psnr;
    }
}

// At every byte target the 9/7 path, whose pass choice weighs each band's
// step and synthesis gain, gives a better picture than the 5/3 path, as it
// should: its transform compacts the photo's energy better.
TEST(J2KEncodeOracle, IrreversibleBeatsReversibleAtEachTarget) {
    const Photos& photos = ThePhotos();
    ASSERT_TRUE(photos.made);
    TempDir dir;
    const std::string file = dir.Path("target.j2k");
    for (const Picture* in : {&photos.grey, &photos.rgb}) {
        for (int kb : {2, 5, 20, 60}) {
            SCOPED_TRACE(std::to_string(in->components) + " components, " + std::to_string(kb) + " KB");
            Setting s = Lossy(1);
            s.components = in->components;
            double psnr[2] = {0, 0};
            for (bool lossless : {false, true}) {
                s.lossless = lossless;
                WriteFile(file, Encode(*in, s, kb * 1000));
                psnr[lossless] = Psnr(*in, OpjDecode(dir, file));
            }
            std::printf("%d components, %2d KB: 9/7 %.2f dB, 5/3 %.2f dB\n", in->components, kb, psnr[0],
                        psnr[1]);
            EXPECT_GT(psnr[0], psnr[1]);
        }
    }
}

// Rate-distortion layering: each layer adds quality, and the last brings
// every code-block to all its passes, so a reversible stream decodes
// exactly and an irreversible one to its full-rate picture.
TEST(J2KEncodeOracle, RateDistortionLayersGrowToTheFullResult) {
    const Photos& photos = ThePhotos();
    ASSERT_TRUE(photos.made);
    TempDir dir;
    const std::string file = dir.Path("rd.j2k");
    WriteFile(dir.Path("one.j2k"), Encode(photos.rgb, Lossy(1)));
    const Picture fullRate = OpjDecode(dir, dir.Path("one.j2k"));
    for (bool lossless : {false, true}) {
        SCOPED_TRACE(lossless ? "reversible" : "irreversible");
        Setting s = Lossy(3);
        s.lossless = lossless;
        // A byte target plays no part in rate-distortion layering.
        const std::string bytes = Encode(photos.rgb, s, 5000, false, true);
        WriteFile(file, bytes);
        const double p1 = Psnr(photos.rgb, OpjDecode(dir, file, 1));
        const double p2 = Psnr(photos.rgb, OpjDecode(dir, file, 2));
        const Picture all = OpjDecode(dir, file);
        const double p3 = Psnr(photos.rgb, all);
        std::printf("rate-distortion layers, %s: PSNR %.2f / %.2f / %.2f dB\n",
                    lossless ? "reversible" : "irreversible", p1, p2, p3);
        EXPECT_LT(p1, p2);
        EXPECT_LT(p2, p3);
        if (lossless) {
            EXPECT_TRUE(all.samples == photos.rgb.samples);
            EXPECT_TRUE(OursDecode(bytes).samples == photos.rgb.samples);
        } else {
            EXPECT_TRUE(all.samples == fullRate.samples);
        }
        EXPECT_LE(MaxDifference(OursDecode(bytes, 1), OpjDecode(dir, file, 1)), lossless ? 0 : 1);
    }
}

}  // namespace
