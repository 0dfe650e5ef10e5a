// The JPEG 2000 decoder judged against opj_compress's streams and
// opj_decompress's reading of them (tests/images/make_j2k_fixtures.py), and
// its refusals of what it does not decode faithfully.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/image_loader.h"
#include "images/j2k_codestream.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::ToolResult;

std::string Fixture(const std::string& name) { return ReadFile(ImageFixtures::Path(name)); }

unsigned Be16(const std::string& s, size_t p) { return (unsigned(uint8_t(s[p])) << 8) | uint8_t(s[p + 1]); }

// Offset of the first main-header segment with this marker in a bare
// codestream, by a walk of its own; npos when absent.
size_t FindSegment(const std::string& s, unsigned marker) {
    for (size_t p = 2; p + 4 <= s.size();) {
        const unsigned m = Be16(s, p);
        if (m == marker) return p;
        if (m == 0xFF90) break;
        p += 2 + Be16(s, p + 2);
    }
    return std::string::npos;
}

struct Mutation {
    const char* what;
    std::function<void(std::string&)> edit;
};

// Each edit of a valid reversible grey stream (one layer, NL 1) that the
// decoder must refuse without output.
const std::vector<Mutation>& Refusals() {
    static const std::vector<Mutation> cases = {
        {"no SOC", [](std::string& s) { s[1] = 0x50; }},
        {"Csiz 5", [](std::string& s) { s[FindSegment(s, 0xFF51) + 39] = 5; }},
        {"Csiz 0", [](std::string& s) { s[FindSegment(s, 0xFF51) + 39] = 0; }},
        {"XTsiz 0",
         [](std::string& s) { s.replace(FindSegment(s, 0xFF51) + 22, 4, std::string("\0\0\0\0", 4)); }},
        {"YTsiz 0",
         [](std::string& s) { s.replace(FindSegment(s, 0xFF51) + 26, 4, std::string("\0\0\0\0", 4)); }},
        {"more than 2^28 pixels",
         [](std::string& s) {
             const size_t siz = FindSegment(s, 0xFF51);
             s.replace(siz + 6, 8, std::string("\0\1\0\0\0\0\x40\x01", 8));
         }},
        {"depth 17", [](std::string& s) { s[FindSegment(s, 0xFF51) + 40] = 16; }},
        {"NL 33", [](std::string& s) { s[FindSegment(s, 0xFF52) + 9] = 33; }},
        {"code-block width 2048", [](std::string& s) { s[FindSegment(s, 0xFF52) + 10] = 9; }},
        {"code-block height 2048", [](std::string& s) { s[FindSegment(s, 0xFF52) + 11] = 9; }},
        {"layers 0",
         [](std::string& s) { s[FindSegment(s, 0xFF52) + 6] = 0, s[FindSegment(s, 0xFF52) + 7] = 0; }},
        {"transform 2", [](std::string& s) { s[FindSegment(s, 0xFF52) + 13] = 2; }},
        {"QCD shorter than its exponents",
         [](std::string& s) {
             const size_t qcd = FindSegment(s, 0xFF5C);
             s[qcd + 3] = char(uint8_t(s[qcd + 3]) - 2);
             s.erase(qcd + 2 + Be16(s, qcd + 2), 2);
         }},
        {"region of interest by another method",
         [](std::string& s) {
             s.insert(FindSegment(s, 0xFF5C), std::string("\xFF\x5E\x00\x05\x00\x01\x02", 7));
         }},
        {"subsampling 0", [](std::string& s) { s[FindSegment(s, 0xFF51) + 41] = 0; }},
        {"code-blocks of 2^13 samples",
         [](std::string& s) { s[FindSegment(s, 0xFF52) + 10] = 4, s[FindSegment(s, 0xFF52) + 11] = 5; }},
        {"progression order 5", [](std::string& s) { s[FindSegment(s, 0xFF52) + 5] = 5; }},
        {"no tile",
         [](std::string& s) { s.resize(FindSegment(s, 0xFF5C) + 2 + Be16(s, FindSegment(s, 0xFF5C) + 2)); }},
        {"segment longer than the data", [](std::string& s) { s.resize(FindSegment(s, 0xFF52) + 8); }},
        {"tile repeated",
         [](std::string& s) {
             const size_t sot = s.find("\xFF\x90");
             ASSERT_EQ(Be16(s, s.size() - 2), 0xFFD9u);
             s.insert(s.size() - 2, s.substr(sot, s.size() - 2 - sot));
         }},
    };
    return cases;
}

TEST(J2KHeader, RefusesWhatItCannotDecodeFaithfully) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string base = Fixture("g8_n2.j2k");
    {
        size_t start = 1;
        zorva::J2KHeader h;
        ASSERT_TRUE(zorva::J2KFindCodestream(base, start));
        ASSERT_TRUE(zorva::J2KReadMainHeader(base, start, h));
        EXPECT_EQ(h.width, 250);
        EXPECT_EQ(h.height, 170);
        EXPECT_EQ(h.levels, 1);
    }
    for (const Mutation& m : Refusals()) {
        std::string s = base;
        m.edit(s);
        std::string out = "stale";
        int32_t w = -1, h = -1, c = -1, d = -1;
        EXPECT_FALSE(zorva::J2KDecode(s, out, w, h, c, d, 0)) << m.what;
        EXPECT_TRUE(out.empty()) << m.what;
    }
    // Every truncation of the main header is a refusal.
    const size_t sot = [&] {
        zorva::J2KHeader h;
        zorva::J2KReadMainHeader(base, 0, h);
        return h.firstSot;
    }();
    for (size_t cut = 0; cut <= sot + 1; ++cut) {
        std::string out;
        int32_t w, h, c, d;
        EXPECT_FALSE(zorva::J2KDecode(base.substr(0, cut), out, w, h, c, d, 0)) << "cut at " << cut;
    }
}

// The container: a JP2 whose codestream box has length 0 (to the end) is
// read; a length of 0 on any earlier box is damage.
TEST(J2KHeader, Jp2BoxWalk) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string jp2 = Fixture("g8_b32.jp2");
    size_t start = 0;
    ASSERT_TRUE(zorva::J2KFindCodestream(jp2, start));
    ASSERT_GE(start, 8u);
    ASSERT_EQ(jp2.compare(start - 4, 4, "jp2c"), 0);
    std::string open = jp2;
    open.replace(start - 8, 4, std::string(4, '\0'));
    size_t again = 0;
    EXPECT_TRUE(zorva::J2KFindCodestream(open, again));
    EXPECT_EQ(again, start);
    std::string broken = jp2;
    broken.replace(12, 4, std::string(4, '\0'));  // the box after the signature
    EXPECT_FALSE(zorva::J2KFindCodestream(broken, again));
    EXPECT_FALSE(zorva::J2KFindCodestream(jp2.substr(0, start - 1), again));
}

// One row per encoder setting: reversible streams decode exactly to the
// encoder's input (and to opj_decompress), irreversible ones within 1 of
// opj_decompress at every sample. Layered rows also decode the first layer
// only, against opj_decompress -l 1, to the same tolerance. Four components
// with the colour transform get it on the first three, as the encoder applied it.
struct Conformance {
    const char* name;
    const char* ext;
    bool reversible;
    bool layered;
    int components;
    int depth;
};

int MaxDifference(const std::string& a, const std::string& b, int depth) {
    int worst = 0;
    const size_t step = depth > 8 ? 2 : 1;
    for (size_t i = 0; i + step <= a.size() && i + step <= b.size(); i += step) {
        const int x = step == 2 ? int(Be16(a, i)) : int(uint8_t(a[i]));
        const int y = step == 2 ? int(Be16(b, i)) : int(uint8_t(b[i]));
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

TEST(J2KDecode, MatchesTheReferenceDecoder) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const Conformance rows[] = {
        {"g8_n2", "j2k", true, false, 1, 8},           {"g8_n6", "j2k", true, false, 1, 8},
        {"g8_n4_I", "j2k", false, false, 1, 8},        {"g8_layers", "j2k", true, true, 1, 8},
        {"g8_layers_I", "jp2", false, true, 1, 8},     {"g8_tiles", "j2k", true, false, 1, 8},
        {"g8_tiles_n6_I", "j2k", false, false, 1, 8},  {"g8_b32", "jp2", true, false, 1, 8},
        {"g8_prec", "j2k", true, false, 1, 8},         {"g12", "j2k", true, false, 1, 12},
        {"g12_I", "jp2", false, false, 1, 12},         {"g16", "j2k", true, false, 1, 16},
        {"g16_I", "j2k", false, false, 1, 16},         {"rgb_mct1", "jp2", true, false, 3, 8},
        {"rgb_mct0", "j2k", true, false, 3, 8},        {"rgb_I", "jp2", false, false, 3, 8},
        {"rgb_I_mct0", "j2k", false, false, 3, 8},     {"rgb_tiles_layers_I", "j2k", false, true, 3, 8},
        {"rgb12_layers", "jp2", true, true, 3, 12},    {"four8", "j2k", true, false, 4, 8},
        {"four8_mct1", "j2k", true, false, 4, 8},      {"four8_I", "j2k", false, false, 4, 8},
        {"g8_rpcl", "j2k", true, false, 1, 8},         {"g8_bypass", "j2k", true, false, 1, 8},
        {"g8_sop", "j2k", true, false, 1, 8},          {"g8_eph", "j2k", true, false, 1, 8},
        {"g8_prec_halving", "j2k", true, false, 1, 8}, {"g8_tileparts", "j2k", true, false, 1, 8},
    };
    for (const Conformance& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string stream = Fixture(std::string(r.name) + "." + r.ext);
        const std::string ref = Fixture(std::string(r.name) + ".ref");
        std::string out;
        int32_t w = 0, h = 0, c = 0, d = 0;
        ASSERT_TRUE(zorva::J2KDecode(stream, out, w, h, c, d, 0));
        EXPECT_EQ(std::vector<int32_t>({w, h, c, d}),
                  std::vector<int32_t>({250, 170, r.components, r.depth}));
        ASSERT_EQ(out.size(), ref.size());
        // At 16 bits the reference's single-precision lifting strays 2 from
        // the encoder's input, where ours stays within 1 of it.
        const int tolerance = r.reversible ? 0 : (r.depth > 12 ? 2 : 1);
        EXPECT_LE(MaxDifference(out, ref, r.depth), tolerance);
        if (!r.reversible && r.depth > 12) {
            EXPECT_LE(MaxDifference(out, Fixture(std::string(r.name) + ".src"), r.depth), 1);
        }
        // Rate-limited layers make even the reversible path lossy.
        if (r.reversible && !r.layered) {
            EXPECT_TRUE(out == Fixture(std::string(r.name) + ".src"));
        }
        if (!r.layered) continue;
        const std::string first = Fixture(std::string(r.name) + ".l1.ref");
        ASSERT_TRUE(zorva::J2KDecode(stream, out, w, h, c, d, 1));
        ASSERT_EQ(out.size(), first.size());
        EXPECT_LE(MaxDifference(out, first, r.depth), tolerance);
        EXPECT_GT(MaxDifference(out, ref, r.depth), 2) << "the first layer alone is coarser";
    }
}

// The 8-bit form keeps the high bits of deeper samples.
TEST(J2KDecode, EightBitFormShiftsDeepSamples) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string src = Fixture("g12.src");
    std::string out;
    int32_t w, h, c;
    ASSERT_TRUE(zorva::J2KDecode(Fixture("g12.j2k"), out, w, h, c));
    ASSERT_EQ(out.size() * 2, src.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(uint8_t(out[i]), Be16(src, 2 * i) >> 4) << i;
}

// Damage after an accepted main header never reads or writes outside the
// buffers (the sanitiser build watches): every cut of a three-tile stream,
// Psot past the end, a tile index beyond the grid and bit-plane counts past
// 31 decode to something of the promised size.
TEST(J2KDecode, DamagedTileDataStaysInBounds) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string base = Fixture("g8_tiles.j2k");
    zorva::J2KHeader hd;
    ASSERT_TRUE(zorva::J2KReadMainHeader(base, 0, hd));
    const size_t expected = 250 * 170;
    auto decodes = [&](const std::string& s) {
        std::string out;
        int32_t w, h, c, d;
        const bool ok = zorva::J2KDecode(s, out, w, h, c, d, 0);
        return ok && out.size() == expected;
    };
    for (size_t cut = hd.firstSot + 2; cut < base.size(); cut += 29)
        EXPECT_TRUE(decodes(base.substr(0, cut))) << cut;
    std::string far = base;
    far.replace(hd.firstSot + 6, 4, std::string("\x7F\xFF\xFF\xFF", 4));
    EXPECT_TRUE(decodes(far));
    std::string beyond = base;
    beyond.replace(hd.firstSot + 4, 2, std::string("\x00\x63", 2));
    EXPECT_TRUE(decodes(beyond));
    // Guard bits 7 and exponents 31: zero-bit-plane counts reach 37.
    std::string deep = base;
    const size_t qcd = FindSegment(deep, 0xFF5C);
    deep[qcd + 4] = char(0xE0);
    for (size_t i = qcd + 5; i < qcd + 2 + Be16(deep, qcd + 2); ++i) deep[i] = char(31 << 3);
    EXPECT_TRUE(decodes(deep));
}

// Through the public exports: a reversible JP2 lands in the PDF as samples
// that pdfimages extracts exactly as opj_decompress decodes the file, and a
// 12-bit grey stream is stored at 16 bits, each sample the 12-bit value x 16
// (read back by pikepdf).
TEST(J2KDecode, InsertedIntoDocuments) {
    ASSERT_TRUE(ImageFixtures::Ready());
    testsupport::TempDir dir;
    const std::string out = dir.Path("j2k.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    ASSERT_EQ(pdfSetCompressionFilter(pdf, 0), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    EXPECT_GT(pdfInsertImageExA(pdf, ImageFixtures::Path("rgb_mct1.jp2").c_str(), 10, 10, 0, 0), 0);
    EXPECT_GT(pdfInsertImageExA(pdf, ImageFixtures::Path("g12.j2k").c_str(), 10, 300, 0, 0), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;

    const std::string png = dir.Path("opj.png");
    ASSERT_EQ(RunTool({"opj_decompress", "-i", ImageFixtures::Path("rgb_mct1.jp2"), "-o", png}).status, 0);
    const std::string prefix = dir.Path("x");
    ASSERT_EQ(RunTool({"pdfimages", "-png", "-f", "1", "-l", "1", out, prefix}).status, 0);
    const ToolResult same = RunTool({"/usr/bin/python3", "-c",
                                     "import sys\nfrom PIL import Image\n"
                                     "a = Image.open(sys.argv[1]).convert('RGB').tobytes()\n"
                                     "b = Image.open(sys.argv[2]).convert('RGB').tobytes()\n"
                                     "print('same' if a == b else 'differ')\n",
                                     png, prefix + "-000.png"});
    EXPECT_EQ(same.output, "same\n");

    const ToolResult deep = RunTool({"/usr/bin/python3", "-c",
                                     "import sys, pikepdf\n"
                                     "src = open(sys.argv[2], 'rb').read()\n"
                                     "want = b''.join((((src[i] << 8) | src[i + 1]) * 16).to_bytes(2, 'big')"
                                     " for i in range(0, len(src), 2))\n"
                                     "pdf = pikepdf.open(sys.argv[1])\n"
                                     "for name, img in pdf.pages[0].images.items():\n"
                                     "    if img.get('/ColorSpace') == '/DeviceGray':\n"
                                     "        print(int(img.BitsPerComponent), img.read_bytes() == want)\n",
                                     out, ImageFixtures::Path("g12.src")});
    EXPECT_EQ(deep.output, "16 True\n");
}

}  // namespace
