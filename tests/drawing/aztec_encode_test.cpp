// The Aztec encoder, judged against zint's module dumps (which carry the
// whole message in one binary shift, as ours does, when every byte is above
// 0x7F), against the zxing reader, and against worked values of the
// symbology (stuffing, the check-word share, the reference grid).

#include "drawing/aztec_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace {

using testsupport::RunTool;
using zorva::AztecMatrix;

std::vector<std::string> Rows(const AztecMatrix& m) {
    std::vector<std::string> rows;
    for (int r = 0; r < m.size; ++r) {
        std::string row;
        for (int c = 0; c < m.size; ++c) row += m.modules[static_cast<size_t>(r * m.size + c)] ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// Every row of `zint --dump`, cut to the symbol's side (the dump pads rows to
// whole bytes); empty when zint refuses.
std::vector<std::string> ZintSquare(int symbology, const std::string& escapedData, bool binary) {
    std::vector<std::string> argv = {"zint", "-b",       std::to_string(symbology), "--dump", "--esc",
                                     "-d",   escapedData};
    if (binary) argv.push_back("--binary");
    const testsupport::ToolResult r = RunTool(argv);
    std::vector<std::string> rows;
    if (r.status != 0) return rows;
    for (const std::string& line : testsupport::SplitLines(r.output + "\n")) {
        if (line.empty() || line.find_first_not_of("0123456789ABCDEF ") != std::string::npos) continue;
        std::string bits;
        for (char c : line) {
            if (c == ' ') continue;
            const int v = c <= '9' ? c - '0' : c - 'A' + 10;
            for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
        }
        rows.push_back(bits);
    }
    for (std::string& row : rows) row.resize(rows.size(), '0');
    return rows;
}

std::string Escaped(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    }
    return out;
}

std::string HighBytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(0x80 + i % 128);
    return s;
}

// A binary PGM with 4 x 4 pixels a module and a quiet zone of 4 modules.
std::string Pgm(const AztecMatrix& m) {
    constexpr int kScale = 4, kQuiet = 4;
    const int side = (m.size + 2 * kQuiet) * kScale;
    std::string img = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int r = y / kScale - kQuiet, c = x / kScale - kQuiet;
            const bool dark = r >= 0 && c >= 0 && r < m.size && c < m.size &&
                              m.modules[static_cast<size_t>(r * m.size + c)];
            img += dark ? '\0' : '\xff';
        }
    return img;
}

bool ZxingAvailable() {
    static const bool found = RunTool({"/usr/bin/python3", "-c", "import zxingcpp, PIL.Image"}).status == 0;
    if (!found && testsupport::UnderCi())
        ADD_FAILURE() << "the zxing reader is missing; scripts/setup installs it";
    return found;
}

// What zxing reads from each picture, as hex of the bytes or "none"; each
// picture in a process of its own since a failing search can abort.
std::vector<std::string> ZxingRead(const std::vector<std::string>& paths) {
    const std::string out = testsupport::RunPython(R"(
import subprocess, sys
one = """
import sys, zxingcpp, PIL.Image
r = zxingcpp.read_barcode(PIL.Image.open(sys.argv[1]), formats=zxingcpp.BarcodeFormat.Aztec)
print(r.bytes.hex() + ':' + str(r.format) if r is not None and r.valid else 'none')
"""
for path in sys.argv[1:]:
    p = subprocess.run([sys.executable, '-c', one, path], capture_output=True)
    words = p.stdout.decode().split()
    print(words[0] if words else 'crash')
)",
                                                   paths);
    return testsupport::SplitLines(out);
}

uint8_t At(const AztecMatrix& m, int row, int col) {
    return m.modules[static_cast<size_t>(row * m.size + col)];
}

TEST(AztecEncoder, StuffsAndPadsCodewordsAsTheWorkedExample) {
    // 0x41 as one binary-shift run: 11111 00001 01000001. Five 1 bits get a
    // stuffed 0, the tail is padded with 1 bits and an all-ones word ends in 0.
    const std::vector<uint8_t> bits = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(zorva::GetDataCodewords(bits, 6), (std::vector<int>{0b111110, 0b000010, 0b100000, 0b111110}));
    // Five zeros get a stuffed 1; a remainder that is all ones after padding ends in 0.
    EXPECT_EQ(zorva::GetDataCodewords({0, 0, 0, 0, 0, 1, 1}, 6), (std::vector<int>{0b000001, 0b111110}));
    EXPECT_TRUE(zorva::GetDataCodewords({}, 6).empty());
    EXPECT_TRUE(zorva::GetDataCodewords(bits, 1).empty());
    EXPECT_TRUE(zorva::GetDataCodewords(bits, 13).empty());

    AztecMatrix m;
    ASSERT_TRUE(zorva::AztecEncode("A", m));
    EXPECT_EQ(m.size, 15);
    EXPECT_TRUE(m.compact);
}

TEST(AztecEncoder, RefusesBadFieldsAndCounts) {
    struct Case {
        std::vector<int> words;
        int data, check, field, poly;
    };
    const Case cases[] = {
        {{1, 2}, 2, 3, 64, 19},   // polynomial of another field
        {{1, 2}, 2, 3, 32, 37},   // a field the symbology never uses
        {{1, 2}, 3, 3, 64, 67},   // more data words than the vector holds
        {{1, 2}, 2, -1, 64, 67},  // negative check count
        {{1, 64}, 2, 3, 64, 67},  // a data word outside GF(64)
        {{1, 2}, 2, 62, 64, 67},  // longer than the 63 words GF(64) allows
    };
    for (const Case& c : cases) {
        std::vector<int> words = c.words;
        EXPECT_FALSE(zorva::AztecRS(words, c.data, c.check, c.field, c.poly)) << c.field << "/" << c.poly;
        EXPECT_EQ(words, c.words);
    }
}

TEST(AztecEncoder, TakesTheSmallestSizeLeavingTheCheckShare) {
    // 0xAA bytes alternate, so only the header is stuffed. With n <= 31 the
    // stream is 10 + 8n bits plus one stuffed bit after 11111: 18 bytes make
    // 26 six-bit words and the 2-layer compact symbol holds 40 > 29 x 100 / 77;
    // 19 bytes make 28 words and 40 < 31 x 100 / 77, so 3 layers. With
    // n > 31 the header 11111 00000 000000xxxxx (21 bits) gets one stuffed
    // bit in its zero run: 61 bytes make 64 eight-bit words, 88 > 67 x 100 /
    // 77 (31 x 31); 62 bytes make 65 and 88 < 68 x 100 / 77, so 37 x 37.
    struct Case {
        size_t bytes;
        int side;
        bool compact;
    };
    const Case cases[] = {{18, 19, true}, {19, 23, true}, {61, 31, false}, {62, 37, false}};
    for (const Case& c : cases) {
        AztecMatrix m;
        ASSERT_TRUE(zorva::AztecEncode(std::string(c.bytes, '\xAA'), m)) << c.bytes;
        EXPECT_EQ(m.size, c.side) << c.bytes;
        EXPECT_EQ(m.compact, c.compact) << c.bytes;
        EXPECT_EQ(m.modules.size(), static_cast<size_t>(c.side * c.side));
    }
}

TEST(AztecEncoder, MatchesZintWhereBothUseOneBinaryShift) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    // Lengths across the 5/11-bit length switch, compact and full-range
    // sizes, the first grid lines at +-16 (53) and +-32 (67), and 12-bit words.
    const size_t lengths[] = {1, 6, 7, 31, 32, 60, 200, 300, 1000, 1800};
    for (size_t n : lengths) {
        const std::string data = HighBytes(n);
        AztecMatrix m;
        ASSERT_TRUE(zorva::AztecEncode(data, m)) << n;
        EXPECT_EQ(Rows(m), ZintSquare(92, Escaped(data), true)) << n << " bytes";
    }
}

TEST(AztecEncoder, KeepsReferenceGridAndLeavesUnfilledModulesLight) {
    // 200 and 300 bytes give 53 x 53 (9 layers of 10-bit words: 2304 data
    // modules, 230 words fill 2300) and 67 x 67 (grid lines also at +-32).
    for (size_t n : {size_t{200}, size_t{300}}) {
        for (char fill : {'\xFF', '\x80'}) {
            AztecMatrix m;
            ASSERT_TRUE(zorva::AztecEncode(std::string(n, fill), m));
            const int c = m.size / 2;
            int lines = 0;
            for (int r = 0; r < m.size; ++r)
                for (int col = 0; col < m.size; ++col) {
                    const int dr = r - c, dc = col - c;
                    if ((dr % 16 != 0 && dc % 16 != 0) || (std::abs(dr) <= 7 && std::abs(dc) <= 7)) continue;
                    ++lines;
                    ASSERT_EQ(At(m, r, col), (dr + dc) % 2 == 0 ? 1 : 0)
                        << m.size << " at " << r << "," << col;
                }
            EXPECT_GT(lines, 0);
            if (m.size == 53) {
                // The 4 bits past the last word: the start of the outer layer at the top-left.
                EXPECT_EQ(At(m, 0, 0) + At(m, 0, 1) + At(m, 1, 0) + At(m, 1, 1), 0) << int(fill);
            }
        }
    }
}

TEST(AztecEncoder, RefusesEmptyAndOversizedDataLeavingTheMatrix) {
    AztecMatrix sentinel;
    ASSERT_TRUE(zorva::AztecEncode("keep", sentinel));
    const std::vector<uint8_t> before = sentinel.modules;
    const int beforeSize = sentinel.size;
    // 1914 bytes (21 + 8n = 15333 bits) make the 1278 twelve-bit data words
    // that 151 x 151 allows (1664 x 77 / 100 - 3); 1915 bytes need 1279.
    AztecMatrix largest;
    EXPECT_TRUE(zorva::AztecEncode(HighBytes(1914), largest));
    EXPECT_EQ(largest.size, 151);
    for (size_t n : {size_t{0}, size_t{1915}, size_t{2079}, size_t{100000}}) {
        AztecMatrix m = sentinel;
        EXPECT_FALSE(zorva::AztecEncode(HighBytes(n), m)) << n;
        EXPECT_EQ(m.size, beforeSize);
        EXPECT_EQ(m.modules, before);
    }
}

TEST(AztecEncoder, ZxingReadsTheBytesBack) {
    if (!ZxingAvailable()) GTEST_SKIP() << "zxing reader missing";
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "Zorva 0123 "[i % 11];
    const std::string cases[] = {
        "0123456789", std::string("\0", 1), "HELLO AZTEC", "lower case text", "\xC4\xD6\xDC\xE9\xFF\x80", all,
        text,         HighBytes(62),
    };
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    for (const std::string& data : cases) {
        AztecMatrix m;
        ASSERT_TRUE(zorva::AztecEncode(data, m)) << testsupport::HexOf(data);
        paths.push_back(dir.Path(std::to_string(paths.size()) + ".pgm"));
        testsupport::WriteFile(paths.back(), Pgm(m));
    }
    const std::vector<std::string> read = ZxingRead(paths);
    ASSERT_EQ(read.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(read[i], testsupport::HexOf(cases[i]) + ":BarcodeFormat.Aztec") << i;
}

TEST(AztecRune, MatchesZint) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    for (int value : {0, 1, 44, 127, 128, 255}) {
        AztecMatrix m;
        ASSERT_TRUE(zorva::AztecRuneMatrix(static_cast<uint8_t>(value), m));
        EXPECT_EQ(m.size, 11);
        EXPECT_TRUE(m.compact);
        EXPECT_EQ(Rows(m), ZintSquare(128, std::to_string(value), false)) << value;
    }
}

TEST(AztecRune, ZeroAlternatesRoundTheRing) {
    // All seven words of rune 0 are 0, so the ring shows only the inversion
    // mask: 1, 0, 1, 0, ... clockwise from two modules in at the top-left.
    AztecMatrix m;
    ASSERT_TRUE(zorva::AztecRuneMatrix(0, m));
    std::string ring;
    for (int c = 2; c <= 8; ++c) ring += char('0' + At(m, 0, c));
    for (int r = 2; r <= 8; ++r) ring += char('0' + At(m, r, 10));
    for (int c = 8; c >= 2; --c) ring += char('0' + At(m, 10, c));
    for (int r = 8; r >= 2; --r) ring += char('0' + At(m, r, 0));
    EXPECT_EQ(ring, "1010101010101010101010101010");
    // Orientation marks as on a compact symbol.
    EXPECT_EQ(std::string() + char('0' + At(m, 0, 0)) + char('0' + At(m, 0, 1)) + char('0' + At(m, 1, 0)) +
                  char('0' + At(m, 0, 10)) + char('0' + At(m, 1, 10)) + char('0' + At(m, 9, 10)) +
                  char('0' + At(m, 10, 10)) + char('0' + At(m, 10, 0)),
              "11111100");
}

}  // namespace
