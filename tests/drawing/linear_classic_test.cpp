// The classic linear encoders, judged by the module rows of an independent
// encoder (zint) where both follow the symbology standard, and by codeword
// sequences and patterns written out by hand from the standards where this
// library deliberately differs (start patterns, Code 128 set choice).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "drawing/barcode_tables.h"
#include "drawing/linear_symbologies.h"

using namespace zorva;

namespace {

// The runs of a module row as 'n' (one module) or 'w' (wider): zint draws
// wide Code 39 elements 2 modules wide where ours are 3.
std::string NarrowWide(const std::string& bars) {
    std::string out;
    for (size_t i = 0; i < bars.size();) {
        size_t j = i;
        while (j < bars.size() && bars[j] == bars[i]) ++j;
        out += j - i == 1 ? 'n' : 'w';
        i = j;
    }
    return out;
}

std::string Modules(const char* widths) {
    std::string m;
    AppendWidths(m, widths);
    return m;
}

// Splits a Code 128 row into codewords by the standard's patterns; the last
// two (check character and stop) are dropped after checking the stop.
std::vector<int> Code128Data(const std::string& bars) {
    std::vector<int> words;
    const std::string stop = Modules(kCode128Widths[kCode128Stop]);
    if (bars.size() < stop.size() + 22 || bars.compare(bars.size() - stop.size(), stop.size(), stop) != 0) {
        ADD_FAILURE() << "no stop pattern at the end";
        return words;
    }
    for (size_t at = 0; at + 11 <= bars.size() - stop.size(); at += 11) {
        int found = -1;
        for (int v = 0; v < 106 && found < 0; ++v)
            if (bars.compare(at, 11, Modules(kCode128Widths[v])) == 0) found = v;
        words.push_back(found);
    }
    words.pop_back();  // check character
    return words;
}

struct ZintCase {
    const char* what;
    std::function<LinearBarcode()> encode;
    int symbology;
    std::string data;
    std::vector<std::string> options = {};
    bool narrowWide = false;                  // compare element widths as narrow/wide only
    std::string ownStart = "", ownStop = "";  // our start and stop where they differ from zint's
    size_t zintStart = 0, zintStop = 0;       // modules of zint's start and stop to drop
};

}  // namespace

// Where both encoders follow the standard, the module rows agree; where the
// record keeps its own start and stop patterns, the characters between agree.
TEST(ClassicLinear, AgreesWithZint) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    const std::string own25[4][2] = {
        {"11011010", "110101"}, {"1010", "1101"}, {"10100", "10010"}, {"1101101", "110101"}};
    // clang-format off
    const std::vector<ZintCase> cases = {
        {"Code 11, nine characters: C only", [] { return EncodeCode11("123-45-67"); }, 1, "123-45-67", {"--vers=1"}},
        {"Code 11, ten characters: C and K", [] { return EncodeCode11("0123456789"); }, 1, "0123456789"},
        {"Code 11, dashes", [] { return EncodeCode11("12-45-78-0-"); }, 1, "12-45-78-0-"},
        // zint's industrial 2 of 5 has the same characters between its own start and stop.
        {"2 of 5 bars, variant 0", [] { return EncodeC25Bars("1234567890", 0); }, 7, "1234567890", {}, false, own25[0][0], own25[0][1], 10, 9},
        {"2 of 5 bars, variant 1", [] { return EncodeC25Bars("0", 1); }, 7, "0", {}, false, own25[1][0], own25[1][1], 10, 9},
        {"2 of 5 bars, variant 2", [] { return EncodeC25Bars("97", 2); }, 7, "97", {}, false, own25[2][0], own25[2][1], 10, 9},
        {"2 of 5 bars, variant 3", [] { return EncodeC25Bars("123", 3); }, 7, "123", {}, false, own25[3][0], own25[3][1], 10, 9},
        {"ITF, odd count gets a leading zero", [] { return EncodeC25Interleaved("123", false, ""); }, 3, "0123"},
        {"ITF, check digit 6 makes 1236", [] { return EncodeC25Interleaved("123", true, ""); }, 3, "1236"},
        {"ITF, check digit", [] { return EncodeC25Interleaved("9876543210", true, ""); }, 3, "9876543210", {"--vers=1"}},
        {"Code 39 upper-cases", [] { return EncodeCode39("abc", false, ""); }, 8, "ABC", {}, true},
        {"Code 39 check of ABC is X", [] { return EncodeCode39("abc", true, ""); }, 8, "ABCX", {}, true},
        {"Code 39 full set with check", [] { return EncodeCode39("0123456789-. $/+%XYZ", true, ""); }, 8, "0123456789-. $/+%XYZ", {"--vers=1"}, true},
        // The add-ons start with 11011 where the standard has 1011.
        {"EAN-2 of 12: LL", [] { return EncodeEAN2("12"); }, 13, "12", {}, false, "11011", "", 4, 0},
        {"EAN-2 of 13: LG", [] { return EncodeEAN2("13"); }, 13, "13", {}, false, "11011", "", 4, 0},
        {"EAN-2 of 98: GL", [] { return EncodeEAN2("98"); }, 13, "98", {}, false, "11011", "", 4, 0},
        {"EAN-2 of 99: GG", [] { return EncodeEAN2("99"); }, 13, "99", {}, false, "11011", "", 4, 0},
        {"EAN-5", [] { return EncodeEAN5("12345"); }, 13, "12345", {}, false, "11011", "", 4, 0},
        {"EAN-5, other parity", [] { return EncodeEAN5("90000"); }, 13, "90000", {}, false, "11011", "", 4, 0},
        {"EAN-8", [] { return EncodeEAN8("1234567", 0); }, 13, "1234567"},
        {"EAN-13 computes the check", [] { return EncodeEAN13("400638133393", 0); }, 13, "400638133393"},
        {"EAN-13, first digit 9", [] { return EncodeEAN13("978020137962", 0); }, 13, "978020137962"},
        {"UPC-A", [] { return EncodeUPCA("01234567890", 0); }, 34, "01234567890"},
        {"Code 128, letters in set B", [] { return EncodeCode128("ABCdef", false, false, ""); }, 20, "ABCdef"},
        {"Code 128, even digits in set C", [] { return EncodeCode128("12345678", false, false, ""); }, 20, "12345678"},
        {"Code 128, B only", [] { return EncodeCode128("1234", true, false, ""); }, 60, "1234"},
        {"Codabar upper-cases", [] { return EncodeCodabar("a1234b"); }, 18, "A1234B"},
        {"Codabar punctuation", [] { return EncodeCodabar("C+:/.$-D"); }, 18, "C+:/.$-D"},
        {"Code 93", [] { return EncodeCode93("abc"); }, 25, "ABC"},
        {"Code 93, full set", [] { return EncodeCode93("TEST 93-. $/+%0123456789XYZ"); }, 25, "TEST 93-. $/+%0123456789XYZ"},
        {"Code 32", [] { return EncodeCode32("12345678"); }, 129, "12345678", {}, true},
        {"Code 32 of 12345678 is 3PRM8N", [] { return EncodeCode32("12345678"); }, 8, "3PRM8N", {}, true},
        {"Code 32 of 1 is 00000D", [] { return EncodeCode32("1"); }, 8, "00000D", {}, true},
    };
    // clang-format on
    for (const ZintCase& c : cases) {
        SCOPED_TRACE(c.what);
        const LinearBarcode ours = c.encode();
        ASSERT_TRUE(ours.ok);
        const std::vector<std::string> rows = testsupport::ZintRows(c.symbology, c.data, c.options);
        ASSERT_EQ(rows.size(), 1u);
        const std::string& zint = rows[0];
        ASSERT_GT(zint.size(), c.zintStart + c.zintStop);
        ASSERT_GT(ours.bars.size(), c.ownStart.size() + c.ownStop.size());
        EXPECT_EQ(ours.bars.substr(0, c.ownStart.size()), c.ownStart);
        EXPECT_EQ(ours.bars.substr(ours.bars.size() - c.ownStop.size()), c.ownStop);
        std::string a =
            ours.bars.substr(c.ownStart.size(), ours.bars.size() - c.ownStart.size() - c.ownStop.size());
        std::string b = zint.substr(c.zintStart, zint.size() - c.zintStart - c.zintStop);
        if (c.narrowWide) {
            a = NarrowWide(a);
            b = NarrowWide(b);
        }
        EXPECT_EQ(a, b);
    }
}

// Texts and check characters the record shows, and patterns no other encoder
// makes (empty data, a given wrong check digit), written out from the standards.
TEST(ClassicLinear, TextsAndOwnPatterns) {
    const std::string c11Start = "1011001";              // 1 1 2 2 1
    const std::string c93Zero = "100010100";             // 1 3 1 1 1 2
    static const std::string kStar = "100010111011101";  // n w n n w n w n n, wide 3
    std::string ean13Wrong = "";
    if (testsupport::ZintAvailable()) {
        // The correct check digit of 123456789012 is 8; a given 0 replaces its
        // right-hand pattern (L of 0 inverted) and nothing else.
        const std::vector<std::string> rows = testsupport::ZintRows(13, "123456789012");
        ASSERT_EQ(rows.size(), 1u);
        ean13Wrong = rows[0];
        ASSERT_GT(ean13Wrong.size(), 10u);
        ean13Wrong.replace(ean13Wrong.size() - 10, 7, "1110010");
    }
    struct Case {
        const char* what;
        std::function<LinearBarcode()> encode;
        std::string text;
        std::string bars;  // empty: not checked here
    };
    const std::vector<Case> cases = {
        {"Code 11 text", [] { return EncodeCode11("12-3"); }, "12-3", ""},
        {"Code 11 of nothing is its check 0", [] { return EncodeCode11(""); }, "",
         c11Start + "0" + "101011" + "0" + c11Start},
        {"2 of 5 bars text", [] { return EncodeC25Bars("042", 2); }, "042", ""},
        {"ITF text with the leading zero", [] { return EncodeC25Interleaved("123", false, ""); }, "0123", ""},
        {"ITF text with the check digit", [] { return EncodeC25Interleaved("123", true, ""); }, "1236", ""},
        {"ITF given text", [] { return EncodeC25Interleaved("123", true, "shown"); }, "shown", ""},
        {"Code 39 text between asterisks", [] { return EncodeCode39("abc", true, ""); }, "*ABC*", ""},
        {"Code 39 given text", [] { return EncodeCode39("abc", false, "x"); }, "x", ""},
        {"Code 39 of nothing", [] { return EncodeCode39("", false, ""); }, "**", kStar + "0" + kStar},
        {"Code 39 of nothing, check 0", [] { return EncodeCode39("", true, ""); }, "**",
         kStar + "0" + "101000111011101" + "0" + kStar},
        {"EAN-2 text", [] { return EncodeEAN2("07"); }, "07", ""},
        {"EAN-5 text", [] { return EncodeEAN5("00012"); }, "00012", ""},
        {"EAN-8 text with check", [] { return EncodeEAN8("1234567", 0); }, "12345670", ""},
        {"EAN-8 given check", [] { return EncodeEAN8("1234567", '9'); }, "12345679", ""},
        {"EAN-13 text with check", [] { return EncodeEAN13("123456789012", 0); }, "1234567890128", ""},
        {"EAN-13 given 0 is used", [] { return EncodeEAN13("123456789012", '0'); }, "1234567890120",
         ean13Wrong},
        {"UPC-A text: twelve digits", [] { return EncodeUPCA("01234567890", 0); }, "012345678905", ""},
        {"UPC-A given check", [] { return EncodeUPCA("01234567890", '7'); }, "012345678907", ""},
        {"Code 128 text without markers", [] { return EncodeCode128("[10]AB[17]251231", false, true, ""); },
         "10AB17251231", ""},
        {"Code 128 given text", [] { return EncodeCode128("AB", false, false, "t"); }, "t", ""},
        {"Codabar text upper-cased", [] { return EncodeCodabar("a1234b"); }, "A1234B", ""},
        {"Codabar of nothing", [] { return EncodeCodabar(""); }, "", ""},
        {"Code 93 of nothing: C and K of value 0", [] { return EncodeCode93(""); }, "",
         "101011110" + c93Zero + c93Zero +
             "101011110"
             "1"},
        {"Code 93 text upper-cased", [] { return EncodeCode93("a-b"); }, "A-B", ""},
        {"Code 32 text", [] { return EncodeCode32("12345678"); }, "A123456788", ""},
        {"Code 32 of 1", [] { return EncodeCode32("1"); }, "A000000012", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinearBarcode r = c.encode();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.kind, kBarsKind);
        EXPECT_EQ(r.text, c.text);
        if (!c.bars.empty()) {
            EXPECT_EQ(r.bars, c.bars);
        }
    }
    EXPECT_TRUE(EncodeCodabar("").bars.empty());
}

// Code 128: the start character, the code-set changes and the FNC1s, as the
// data codewords between the start and the check character.
TEST(ClassicLinear, Code128Codewords) {
    struct Case {
        std::string data;
        bool bOnly, brackets;
        std::vector<int> words;
    };
    const std::vector<Case> cases = {
        {"1234", false, false, {105, 12, 34}},
        {"123", false, false, {104, 17, 18, 19}},
        {"12", false, false, {105, 12}},
        {"1234", true, false, {104, 17, 18, 19, 20}},
        {"12345", false, false, {105, 12, 34, 100, 21}},
        {"AB1234567", false, false, {104, 33, 34, 99, 12, 34, 56, 100, 23}},
        {"AB12345", false, false, {104, 33, 34, 17, 18, 19, 20, 21}},
        {"AB123456", true, false, {104, 33, 34, 17, 18, 19, 20, 21, 22}},
        {"", false, false, {104}},
        {"a[b]~\x7f", false, false, {104, 65, 59, 66, 61, 94, 95}},
        {"", false, true, {104, 102}},
        {"[10]AB[17]251231", false, true, {104, 102, 17, 16, 33, 34, 102, 99, 17, 25, 12, 31}},
        // A mark on a pair boundary: the FNC1 goes between two pairs.
        {"1234[21]5678", false, true, {105, 102, 12, 34, 102, 21, 56, 78}},
        // A mark inside a pair: its first digit goes alone in set B, the FNC1
        // stands at the mark, and six or more digits return to set C.
        {"[01]123[10]45678", false, true, {105, 102, 1, 12, 100, 19, 102, 99, 10, 45, 67, 100, 24}},
        {"123[21]45678", false, true, {105, 102, 12, 100, 19, 102, 99, 21, 45, 67, 100, 24}},
        {"12345[9]7", false, true, {105, 102, 12, 34, 100, 21, 102, 25, 23}},
        {"1[2", false, true, {105, 102, 100, 17, 102, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const LinearBarcode r = EncodeCode128(c.data, c.bOnly, c.brackets, "");
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Code128Data(r.bars), c.words);
    }
    // Check character worked by hand: 104 + 1*102 + 2*17 + 3*16 + 4*33 + 5*34 +
    // 6*102 + 7*99 + 8*17 + 9*25 + 10*12 + 11*31 = 2717, and 2717 mod 103 = 39.
    const std::string bars = EncodeCode128("[10]AB[17]251231", false, true, "").bars;
    ASSERT_GT(bars.size(), 24u);
    EXPECT_EQ(bars.substr(bars.size() - 24, 11), Modules(kCode128Widths[39]));
}

TEST(ClassicLinear, RefusesWhatItCannotEncode) {
    struct Case {
        const char* what;
        std::function<LinearBarcode()> encode;
    };
    const std::vector<Case> cases = {
        {"Code 11 letter", [] { return EncodeCode11("12A"); }},
        {"2 of 5 bars empty", [] { return EncodeC25Bars("", 0); }},
        {"2 of 5 bars letter", [] { return EncodeC25Bars("1a", 0); }},
        {"2 of 5 bars variant 4", [] { return EncodeC25Bars("1", 4); }},
        {"2 of 5 bars variant -1", [] { return EncodeC25Bars("1", -1); }},
        {"ITF empty", [] { return EncodeC25Interleaved("", true, ""); }},
        {"ITF minus", [] { return EncodeC25Interleaved("-1", false, ""); }},
        {"Code 39 #", [] { return EncodeCode39("AB#", false, ""); }},
        {"Code 39 asterisk", [] { return EncodeCode39("A*", false, ""); }},
        {"EAN-2 one digit", [] { return EncodeEAN2("1"); }},
        {"EAN-2 letter", [] { return EncodeEAN2("1x"); }},
        {"EAN-5 six digits", [] { return EncodeEAN5("123456"); }},
        {"EAN-8 six digits", [] { return EncodeEAN8("123456", 0); }},
        {"EAN-8 check letter", [] { return EncodeEAN8("1234567", 'x'); }},
        {"EAN-13 eleven digits", [] { return EncodeEAN13("12345678901", 0); }},
        {"EAN-13 space", [] { return EncodeEAN13("12345678901 ", 0); }},
        {"EAN-13 check letter", [] { return EncodeEAN13("123456789012", 'A'); }},
        {"UPC-A twelve digits", [] { return EncodeUPCA("012345678901", 0); }},
        {"UPC-A ten digits", [] { return EncodeUPCA("0123456789", 0); }},
        {"Code 128 tab", [] { return EncodeCode128("AB\tC", false, false, ""); }},
        {"Code 128 0xE9", [] { return EncodeCode128("caf\xE9", false, false, ""); }},
        {"Code 128 0xE9 with brackets", [] { return EncodeCode128("[01]\xE9", false, true, ""); }},
        {"Codabar E", [] { return EncodeCodabar("A12E"); }},
        {"Code 93 lower-case outside the set", [] { return EncodeCode93("a_b"); }},
        {"Code 32 empty", [] { return EncodeCode32(""); }},
        {"Code 32 nine digits", [] { return EncodeCode32("123456789"); }},
        {"Code 32 letter", [] { return EncodeCode32("12a"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinearBarcode r = c.encode();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.bars.empty());
        EXPECT_TRUE(r.text.empty());
    }

    // Every byte value, NUL and 0x80 to 0xFF included, is refused, never
    // used as a table index.
    for (int at = 0; at < 256; ++at) {
        if (at >= '0' && at <= '9') continue;
        const std::string one(1, static_cast<char>(at));
        SCOPED_TRACE(at);
        EXPECT_FALSE(EncodeC25Bars(one, 0).ok);
        EXPECT_FALSE(EncodeC25Interleaved(one, true, "").ok);
        EXPECT_FALSE(EncodeEAN2("1" + one).ok);
        EXPECT_FALSE(EncodeEAN13("12345678901" + one, 0).ok);
        if (at != 0) {
            EXPECT_FALSE(EncodeEAN13("123456789012", one[0]).ok);
        }
        EXPECT_FALSE(EncodeCode32(one).ok);
        if (at != '-') {
            EXPECT_FALSE(EncodeCode11(one).ok);
        }
        if (at < 0x20 || at > 0x7F) {
            EXPECT_FALSE(EncodeCode128(one, false, true, "").ok);
        }
        if (Code39Value(one[0]) < 0 && !(at >= 'a' && at <= 'z')) {
            EXPECT_FALSE(EncodeCode39(one, true, "").ok);
            EXPECT_FALSE(EncodeCode93(one).ok);
        }
    }
}
