// PDF417 symbols judged against the standard's rules and worked example,
// another encoder's module patterns and a reader's decoding.

#include "drawing/pdf417_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace {

using testsupport::RunPython;
using testsupport::SplitLines;
using testsupport::TempDir;
using testsupport::UnderCi;
using zorva::PDF417Codewords;
using zorva::PDF417Encode;
using zorva::PDF417Matrix;

// Bar and space widths of a 17-module pattern, leftmost first.
std::vector<int> Widths(uint32_t pattern) {
    // Run-length encodes the modules from bit 16 down to bit 0. When the top bit is set, even
    // indexes are bars and odd ones spaces; 11101010111000000 gives 3 1 1 1 1 1 3 6, which adds up
    // to 17.
    std::vector<int> widths;
    // -1 equals neither bit value, so the first module opens a run and widths.back() is not called
    // on an empty vector.
    int prev = -1;
    for (int i = 16; i >= 0; --i) {
        const int bit = (pattern >> i) & 1;
        if (bit == prev) {
            ++widths.back();
        } else {
            widths.push_back(1);
            prev = bit;
        }
    }
    return widths;
}

TEST(Pdf417Encode, PatternTableFollowsTheClusterRules) {
    // Every pattern starts with a bar, has four bars and four spaces of 1 to 6
    // modules, and (b1 - b2 + b3 - b4 + 9) mod 9 names its cluster 0, 3 or 6.
    std::vector<uint32_t> seen;
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 929; ++v) {
            const uint32_t p = zorva::PDF_CODES[c][v];
            // The shift also rejects bits above the 17th. With bit 16 set, w[0], w[2], w[4] and
            // w[6] below are the bars.
            ASSERT_EQ(p >> 16, 1U) << c << " " << v;
            const std::vector<int> w = Widths(p);
            // Must stop the test on failure, as the cluster formula indexes up to w[6].
            ASSERT_EQ(w.size(), 8U) << c << " " << v;
            for (int x : w) ASSERT_LE(x, 6) << c << " " << v;
            // Four spaces take at least 4 of the 17 modules, so the bars take at most 13 and their
            // alternating sum is at least 2 - 11 = -9. Adding 9 therefore keeps the left operand
            // of % from going negative. Value 0 of cluster 0 gives (3 - 1 + 1 - 3 + 9) % 9 = 0.
            EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, 3 * c) << c << " " << v;
            seen.push_back(p);
        }
    }
    // Sorting brings equal patterns together, so one pass finds a repeat among the 3 * 929 = 2787
    // patterns, across clusters too. ValueAt relies on this: its search returns the first match.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a pattern repeats";
    // Value 0 of cluster 0 is bars and spaces 3 1 1 1 1 1 3 6 in the standard's table.
    EXPECT_EQ(Widths(zorva::PDF_CODES[0][0]), (std::vector<int>{3, 1, 1, 1, 1, 1, 3, 6}));
}

TEST(Pdf417Encode, ReedSolomonMatchesTheStandardsExample) {
    // The worked example of the standard: data 5 453 178 121 239 at level 1.
    EXPECT_EQ(zorva::PDF417ReedSolomon({5, 453, 178, 121, 239}, 1),
              (std::vector<int32_t>{452, 327, 657, 619}));
    // Coefficients of (x - 3)(x - 9) = x^2 - 12x + 27 and the standard's level 1 row.
    EXPECT_EQ(zorva::PDF_EC_ALL[0], 27);
    // The coefficient -12 is stored modulo 929: 929 - 12 = 917.
    EXPECT_EQ(zorva::PDF_EC_ALL[1], 917);
    // The rows of the levels follow one another without gaps. Level 0 has two coefficients at
    // indexes 0 and 1, so the four of level 1 run from index 2 to 5.
    EXPECT_EQ(zorva::PDF_EC_ALL[2], 522);
    EXPECT_EQ(zorva::PDF_EC_ALL[5], 809);
    // Level n yields 2^(n+1) codewords, so 8, the highest level, gives 512. Level 9 is refused
    // with an empty result.
    EXPECT_TRUE(zorva::PDF417ReedSolomon({1, 2}, 9).empty());
    EXPECT_EQ(zorva::PDF417ReedSolomon({1, 2}, 8).size(), 512U);
}

TEST(Pdf417Encode, ByteCompactionLatchesAndPads) {
    // 0xFFFFFFFFFFFF = 429*900^4 + 11*900^3 + 71*900^2 + 222*900 + 855.
    struct Case {
        const char* what;
        std::string data;
        int32_t columns, level;
        std::vector<int32_t> dataCodewords;  // length descriptor, latch, data, pads
    };
    // Six bytes make one full group of five base-900 codewords. A length that is a multiple of
    // six, zero included, takes latch 924; other lengths take 901, and the bytes left over follow
    // one codeword each.
    const std::string ff6(6, '\xFF');
    const Case cases[] = {
        {"six bytes latch 924", ff6, 1, 0, {7, 924, 429, 11, 71, 222, 855}},
        {"seven bytes latch 901, last byte alone", ff6 + "A", 1, 0, {8, 901, 429, 11, 71, 222, 855, 65}},
        {"empty input is the latch 924 alone", "", 2, 2, {2, 924}},
        {"pads of 900 count in the descriptor", "\x80", 2, 1, {4, 901, 128, 900}},
        {"five bytes, each its own codeword",
         std::string("\x00\x01\x7F\x80\xFF", 5),
         1,
         0,
         {7, 901, 0, 1, 127, 128, 255}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> cw;
        ASSERT_TRUE(PDF417Codewords(c.data, c.columns, c.level, cw)) << c.what;
        // Number of error-correction codewords at the end of cw: 2 at level 0, 4 at level 1, 8 at
        // level 2.
        const size_t k = size_t{2} << c.level;
        // Has to hold before the next check, which steps k elements back from cw.end().
        ASSERT_EQ(cw.size(), c.dataCodewords.size() + k) << c.what;
        EXPECT_EQ(std::vector<int32_t>(cw.begin(), cw.end() - static_cast<ptrdiff_t>(k)), c.dataCodewords)
            << c.what;
        // Data, pads and error correction together must fill whole rows. "\x80" at level 1 has 3
        // data codewords and 4 for correction; one pad makes 8, which is 4 rows of 2 columns, and
        // the descriptor rises from 3 to 4.
        EXPECT_EQ(cw.size() % static_cast<size_t>(c.columns), 0U) << c.what;
    }
}

TEST(Pdf417Encode, ShapeAndRefusals) {
    struct Case {
        const char* what;
        std::string data;
        int32_t columns, level;
        bool ok;
        // Compared only when ok is true. The width is 17 * columns + 69: start pattern, two row
        // indicators and the data columns at 17 modules each, then a stop pattern of 18. One
        // column gives 86.
        int32_t width, rows;
    };
    // The cases sit on both sides of the limits: 3 to 90 rows, 1 to 30 columns, levels 0 to 8. Ten
    // bytes in one column at level 0 are descriptor, latch, 5 + 4 data codewords and 2 for
    // correction, hence 13 rows.
    const Case cases[] = {
        {"empty, 2 columns, level 2: 10 codewords in 5 rows", "", 2, 2, true, 103, 5},
        {"1 column is 86 modules wide", std::string(10, 'a'), 1, 0, true, 86, 13},
        {"30 columns are 579 modules wide", std::string(200, 'a'), 30, 2, true, 579, 6},
        {"one byte in 30 columns is one row", "a", 30, 2, false, 0, 0},
        // 96 bytes: descriptor, latch, 80 codewords, 8 for error correction.
        {"90 rows of 1 column", std::string(96, 'a'), 1, 2, true, 86, 90},
        {"91 rows", std::string(97, 'a'), 1, 2, false, 0, 0},
        {"columns 0", "abc", 0, 2, false, 0, 0},
        {"columns 31", "abc", 31, 2, false, 0, 0},
        {"level -1", "abc", 3, -1, false, 0, 0},
        {"level 9", "abc", 3, 9, false, 0, 0},
        {"negative columns", "abc", -2147483647 - 1, 2, false, 0, 0},
        // 1108 bytes: latch, 184 groups of five, four bytes: 925 codewords, and
        // 925 + 1 + 4 fills 31 rows of 30. One byte more needs 29 pads: 955.
        {"1108 bytes fit", std::string(1108, '\x99'), 30, 1, true, 579, 31},
        {"pads beyond 927 data codewords", std::string(1109, '\x99'), 30, 1, false, 0, 0},
        {"1112 bytes are 928 data codewords", std::string(1112, '\x99'), 30, 0, false, 0, 0},
        {"100 KB refused", std::string(100000, '\0'), 30, 8, false, 0, 0},
    };
    for (const Case& c : cases) {
        PDF417Matrix m;
        // Values that no symbol has, since the narrowest is 86 modules wide. A refused call that
        // wrote to its output would show up in the checks below.
        m.width = 7;
        m.rows = 9;
        m.modules = {5, 6};
        const bool ok = PDF417Encode(c.data, c.columns, c.level, m);
        ASSERT_EQ(ok, c.ok) << c.what;
        if (!ok) {
            EXPECT_EQ(m.width, 7) << c.what;
            EXPECT_EQ(m.rows, 9) << c.what;
            EXPECT_EQ(m.modules, (std::vector<uint8_t>{5, 6})) << c.what;
            continue;
        }
        EXPECT_EQ(m.width, c.width) << c.what;
        EXPECT_EQ(m.rows, c.rows) << c.what;
        // Each codeword row is stored once, one element per module. The height of a row is left to
        // whoever draws it, as WritePgm does.
        EXPECT_EQ(m.modules.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.rows)) << c.what;
    }
}

// The codeword value a 17-module pattern stands for in a cluster, or -1.
int32_t ValueAt(const PDF417Matrix& m, int32_t row, int32_t firstModule) {
    // Packs the modules with the leftmost in the highest bit, the order PDF_CODES uses. The
    // elements must be 0 or 1, and the caller must keep firstModule + 17 within the row, as no
    // bound is checked here.
    uint32_t p = 0;
    for (int32_t i = 0; i < 17; ++i)
        p = p << 1 | m.modules[static_cast<size_t>(row * m.width + firstModule + i)];
    // The cluster follows from the row number, so a pattern from another cluster is not found even
    // if it is valid elsewhere.
    for (int32_t v = 0; v < 929; ++v)
        if (zorva::PDF_CODES[row % 3][v] == p) return v;
    return -1;
}

TEST(Pdf417Encode, RowIndicatorsCarryRowsLevelAndColumns) {
    // 34 bytes: latch, 25 codewords for five groups, four bytes = 30; with the
    // descriptor and 8 error-correction codewords 39 = 13 rows of 3 columns.
    // Rows - 1 = 12: 12 / 3 = 4, 3 * level + 12 mod 3 = 6, columns - 1 = 2.
    PDF417Matrix m;
    ASSERT_TRUE(PDF417Encode(std::string(34, 'x'), 3, 2, m));
    ASSERT_EQ(m.rows, 13);
    struct Row {
        int32_t row, left, right;
    };
    // The value is 30 * (row / 3) plus one of the three numbers above, chosen by row % 3: 4, 6, 2
    // on the left and 2, 4, 6 on the right. Row 4 has 30 + 6 = 36 on the left, row 12 has 120 + 4
    // = 124.
    for (const Row& r :
         {Row{0, 4, 2}, Row{1, 6, 4}, Row{2, 2, 6}, Row{3, 34, 32}, Row{4, 36, 34}, Row{12, 124, 122}}) {
        // The left indicator directly follows the 17 modules of the start pattern.
        EXPECT_EQ(ValueAt(m, r.row, 17), r.left) << "row " << r.row;
        // 35 is the 18 modules of the stop pattern plus the 17 of the indicator itself. Here the
        // width is 120, so the right indicator starts at module 85.
        EXPECT_EQ(ValueAt(m, r.row, m.width - 35), r.right) << "row " << r.row;
    }
    // Start and stop patterns frame every row.
    for (int32_t row : {0, 5, 12}) {
        std::string bits;
        for (int32_t i = 0; i < m.width; ++i)
            bits += m.modules[static_cast<size_t>(row * m.width + i)] ? '1' : '0';
        EXPECT_EQ(bits.substr(0, 17), "11111111010101000") << row;
        EXPECT_EQ(bits.substr(bits.size() - 18), "111111101000101001") << row;
    }
}

std::vector<std::string> Rows(const PDF417Matrix& m) {
    std::vector<std::string> rows;
    for (int32_t r = 0; r < m.rows; ++r) {
        std::string bits;
        for (int32_t i = 0; i < m.width; ++i)
            bits += m.modules[static_cast<size_t>(r * m.width + i)] ? '1' : '0';
        // Cuts light modules at the right end. A proper row loses nothing, because the stop
        // pattern ends in a bar. A row without a bar becomes an empty string, since npos + 1 wraps
        // to 0.
        rows.push_back(bits.substr(0, bits.find_last_of('1') + 1));
    }
    return rows;
}

TEST(Pdf417Encode, EqualsTheOtherEncoderInByteCompaction) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    // Bytes above 0x7F keep the other encoder in Byte Compaction too.
    std::string mixed;
    // 37 is odd, so i * 37 % 128 passes through all 128 values from 0x80 to 0xFF before it
    // repeats. The prefixes taken below include lengths that are multiples of six and others that
    // are not.
    for (int i = 0; i < 251; ++i) mixed += static_cast<char>(0x80 + (i * 37) % 128);
    struct Case {
        std::string data;
        int32_t columns, level;
    };
    const Case cases[] = {
        {std::string(6, '\xFF'), 2, 2}, {mixed.substr(0, 7), 1, 0},
        {mixed.substr(0, 11), 3, 1},    {mixed, 5, 4},
        {mixed.substr(0, 120), 30, 3},  {mixed.substr(0, 60), 30, 8},
    };
    for (const Case& c : cases) {
        std::string escaped;
        char buf[8];
        // The unsigned type keeps 0x80 and above from being sign-extended, which would print more
        // than two digits. An escape is 4 characters and a terminator, so it fits buf.
        for (unsigned char b : c.data) {
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            escaped += buf;
        }
        const auto expected = testsupport::ZintRows(
            55, escaped,
            {"--binary", "--cols=" + std::to_string(c.columns), "--secure=" + std::to_string(c.level)});
        ASSERT_FALSE(expected.empty()) << testsupport::HexOf(c.data);
        PDF417Matrix m;
        ASSERT_TRUE(PDF417Encode(c.data, c.columns, c.level, m)) << testsupport::HexOf(c.data);
        EXPECT_EQ(Rows(m), expected) << testsupport::HexOf(c.data) << " columns " << c.columns << " level " << c.level;
    }
}

// Writes the symbol as a binary PGM: modules 2 pixels wide, rows three
// modules high, a quiet zone of 4 modules on every side.
void WritePgm(const PDF417Matrix& m, const std::string& path) {
    const int32_t s = 2, quiet = 4 * s;
    // Seven bytes in one column at level 0 make 10 rows: 86 * 2 + 16 = 188 pixels wide and 10 * 6
    // + 16 = 76 high.
    const int32_t w = m.width * s + 2 * quiet, h = m.rows * 3 * s + 2 * quiet;
    // Starts all white, so the quiet zone needs no drawing and the loops set just the dark pixels.
    std::string pixels(static_cast<size_t>(w) * static_cast<size_t>(h), '\xFF');
    for (int32_t y = 0; y < m.rows * 3 * s; ++y)
        for (int32_t x = 0; x < m.width * s; ++x)
            if (m.modules[static_cast<size_t>(y / (3 * s) * m.width + x / s)])
                pixels[static_cast<size_t>((y + quiet) * w + x + quiet)] = 0;
    testsupport::WriteFile(path, "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + pixels);
}

TEST(Pdf417Encode, ReaderDecodesTheBytesExactly) {
    std::string highBytes, longText;
    for (int i = 0; i < 256; ++i) highBytes += static_cast<char>(255 - i);
    // Cycles through the 95 printable ASCII characters, from the blank to '~'.
    for (int i = 0; i < 300; ++i) longText += static_cast<char>(' ' + i % 95);
    struct Case {
        const char* what;
        std::string data;
        int32_t columns, level;
    };
    const Case cases[] = {
        {"digits", "0123456789012345678901234567890", 3, 2},
        {"upper-case text", "PDF417 HELLO WORLD", 4, 1},
        {"lower-case text, seven bytes", "abcdefg", 1, 0},
        {"every byte value", highBytes, 8, 3},
        {"a few hundred bytes", longText, 6, 2},
        {"nul bytes, multiple of six", std::string(12, '\0'), 2, 0},
        {"highest level", "level eight", 12, 8},
    };
    // Must live until RunPython returns, as the script opens the images in this directory.
    TempDir dir;
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(cases); ++i) {
        PDF417Matrix m;
        ASSERT_TRUE(PDF417Encode(cases[i].data, cases[i].columns, cases[i].level, m)) << cases[i].what;
        paths.push_back(dir.Path("s" + std::to_string(i) + ".pgm"));
        WritePgm(m, paths.back());
    }
    // The script prints a line per path in the order given, "ok:" with the bytes in hexadecimal or
    // "none", so line i belongs to case i. Flushing after each line keeps the earlier results if
    // the child process aborts.
    const std::string out = RunPython(R"(
import subprocess, sys
try:
    import zxingcpp
except ImportError:
    print('missing')
    sys.exit(0)
# The reader runs in a child process, so that an abort in it fails the
# comparison instead of the test binary.
scan = """
import sys, zxingcpp, PIL.Image
for path in sys.argv[1:]:
    r = zxingcpp.read_barcode(PIL.Image.open(path), formats=zxingcpp.BarcodeFormat.PDF417)
    print(('ok:' + bytes(r.bytes).hex()) if r is not None and r.valid else 'none', flush=True)
"""
p = subprocess.run([sys.executable, '-c', scan] + sys.argv[1:], capture_output=True, text=True)
print(p.stdout, end='')
)",
                                      paths);
    const std::vector<std::string> lines = SplitLines(out);
    if (!lines.empty() && lines[0] == "missing") {
        if (UnderCi()) ADD_FAILURE() << "zxing reader missing";
        GTEST_SKIP() << "zxing reader missing";
    }
    // An aborted child leaves fewer lines than cases; stopping here also keeps the index below in
    // range.
    ASSERT_EQ(lines.size(), std::size(cases)) << out;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i], "ok:" + testsupport::HexOf(cases[i].data)) << cases[i].what;
}

}  // namespace
