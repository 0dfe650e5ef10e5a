// The JPEG 2000 decoder judged against opj_compress's streams and
// opj_decompress's reading of them (tests/images/make_j2k_fixtures.py), and
// its refusals of what it does not decode faithfully.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/image_loader.h"
#include "images/j2k_codestream.h"
#include "support/oracle.h"

namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;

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
        {"subsampled component", [](std::string& s) { s[FindSegment(s, 0xFF51) + 41] = 2; }},
        {"NL 33", [](std::string& s) { s[FindSegment(s, 0xFF52) + 9] = 33; }},
        {"NL 0", [](std::string& s) { s[FindSegment(s, 0xFF52) + 9] = 0; }},
        {"code-block width 128", [](std::string& s) { s[FindSegment(s, 0xFF52) + 10] = 5; }},
        {"code-block height 128", [](std::string& s) { s[FindSegment(s, 0xFF52) + 11] = 5; }},
        {"layers 0",
         [](std::string& s) { s[FindSegment(s, 0xFF52) + 6] = 0, s[FindSegment(s, 0xFF52) + 7] = 0; }},
        {"SOP declared", [](std::string& s) { s[FindSegment(s, 0xFF52) + 4] |= 2; }},
        {"EPH declared", [](std::string& s) { s[FindSegment(s, 0xFF52) + 4] |= 4; }},
        {"transform 2", [](std::string& s) { s[FindSegment(s, 0xFF52) + 13] = 2; }},
        {"scalar derived", [](std::string& s) { s[FindSegment(s, 0xFF5C) + 4] = 0x41; }},
        {"QCD before COD",
         [](std::string& s) {
             const size_t cod = FindSegment(s, 0xFF52), qcd = FindSegment(s, 0xFF5C);
             ASSERT_LT(cod, qcd);
             const std::string codSeg = s.substr(cod, 2 + Be16(s, cod + 2));
             const std::string qcdSeg = s.substr(qcd, 2 + Be16(s, qcd + 2));
             ASSERT_EQ(cod + codSeg.size(), qcd);  // adjacent, as the encoder writes them
             s.replace(cod, codSeg.size() + qcdSeg.size(), qcdSeg + codSeg);
         }},
        {"QCD shorter than its exponents",
         [](std::string& s) {
             const size_t qcd = FindSegment(s, 0xFF5C);
             s[qcd + 3] = char(uint8_t(s[qcd + 3]) - 2);
             s.erase(qcd + 2 + Be16(s, qcd + 2), 2);
         }},
        {"region of interest",
         [](std::string& s) {
             s.insert(FindSegment(s, 0xFF5C), std::string("\xFF\x5E\x00\x05\x00\x00\x02", 7));
         }},
        {"no tile",
         [](std::string& s) { s.resize(FindSegment(s, 0xFF5C) + 2 + Be16(s, FindSegment(s, 0xFF5C) + 2)); }},
        {"segment longer than the data", [](std::string& s) { s.resize(FindSegment(s, 0xFF52) + 8); }},
        {"more than one tile-part",
         [](std::string& s) {
             for (size_t p = 0; p + 12 <= s.size(); ++p)
                 if (Be16(s, p) == 0xFF90 && Be16(s, p + 2) == 10) {
                     s[p + 11] = 2;
                     return;
                 }
             FAIL() << "no SOT";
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

// Streams opj_compress writes outside the accepted subset.
TEST(J2KHeader, RefusesEncoderOptionsOutsideTheSubset) {
    ASSERT_TRUE(ImageFixtures::Ready());
    for (const char* name :
         {"bad_rpcl", "bad_bypass", "bad_sop", "bad_eph", "bad_precinct_halving", "bad_tileparts"}) {
        std::string out;
        int32_t w, h, c, d;
        EXPECT_FALSE(zorva::J2KDecode(Fixture(std::string(name) + ".j2k"), out, w, h, c, d, 0)) << name;
        EXPECT_TRUE(out.empty()) << name;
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

}  // namespace
