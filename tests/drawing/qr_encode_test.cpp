/*
 * Checks the QR encoder from its field arithmetic and bit buffer up to complete symbols. Digits
 * and Text build repeatable input of exact length, QREncode turns it into a QRMatrix, and the
 * matrix is then judged by its fields, against zint's module dump, or by readers that decode the
 * picture WritePgm draws. Hex and Field bring the input and the reader's report into the same form
 * for comparison. Levels 0 to 3 stand for L, M, Q and H throughout. Tests that need outside
 * programs are skipped where those are absent.
 */
#include "drawing/qr_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "barcode_support.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace {

using zorva::QREncode;
using zorva::QRMatrix;

// Asks the shell, whose "command -v" exits with 0 when the program is found. The name becomes part
// of the shell text, so it must be a plain command name. On a CI machine an absent program also
// counts as a test failure; elsewhere the caller just learns false and decides whether to skip.
bool ToolAvailable(const std::string& name) {
    const bool found = testsupport::RunTool({"sh", "-c", "command -v " + name}).status == 0;
    if (!found && testsupport::UnderCi()) ADD_FAILURE() << name << " is missing; scripts/setup installs it";
    return found;
}

// The symbol as a binary PGM, 4 pixels a module, with a 4-module quiet zone.
void WritePgm(const QRMatrix& m, const std::string& path) {
    constexpr int kScale = 4, kQuiet = 4;
    // The quiet zone counts on both sides: version 1 with 21 modules gives (21 + 8) * 4 = 116
    // pixels.
    const int side = (m.size + 2 * kQuiet) * kScale;
    // White everywhere at first, so the loops below paint dark modules only and the quiet zone
    // stays as it is.
    std::string pixels(static_cast<size_t>(side) * side, '\xFF');
    for (int r = 0; r < m.size; ++r)
        for (int c = 0; c < m.size; ++c)
            if (m.modules[static_cast<size_t>(r) * m.size + c] == 1)
                for (int y = 0; y < kScale; ++y)
                    for (int x = 0; x < kScale; ++x)
                        pixels[static_cast<size_t>((r + kQuiet) * kScale + y) * side + (c + kQuiet) * kScale +
                               x] = 0;
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << side << " " << side << "\n255\n" << pixels;
}

// Two upper-case digits per byte with a blank between, the form in which Field returns the
// reader's "Bytes" entry. The unsigned loop variable keeps bytes above 0x7F at two digits, and the
// three characters with their terminator exactly fill buf.
std::string Hex(const std::string& bytes) {
    std::string hex;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        hex += buf;
    }
    // Drops the blank after the last byte. The guard is needed because pop_back on an empty string
    // is undefined; empty input therefore stays "".
    if (!hex.empty()) hex.pop_back();
    return hex;
}

// Value after "Name:" in the reader's report, blanks trimmed.
std::string Field(const std::string& report, const std::string& name) {
    for (const std::string& line : testsupport::SplitLines(report + "\n")) {
        // rfind with position 0 can match only at the start of the line, so a name inside another
        // line's text is passed over. The first matching line wins.
        if (line.rfind(name + ":", 0) != 0) continue;
        const size_t from = line.find_first_not_of(' ', name.size() + 1);
        return from == std::string::npos ? "" : line.substr(from);
    }
    // Differs from the "" returned for a name with nothing after it, so a missing entry cannot
    // pass as the empty payload.
    return "<no " + name + ">";
}

std::string Digits(size_t n) {
    std::string s;
    // The first ten digits are 0741852963, and i / 10 shifts each further block by one, so the
    // second starts with 185. The same n gives the same string, which keeps failures repeatable.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (i * 7 + i / 10) % 10);
    return s;
}

// The alphabet must not be empty, as its size is the divisor. Index 0 picks its first character,
// so any non-empty result starts with 'a' or 'A' for the alphabets below and cannot be taken for
// pure digits.
std::string Text(size_t n, const std::string& alphabet) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[(i * 5 + i / 7) % alphabet.size()];
    return s;
}

// Lower-case letters are outside the alphanumeric set of QR codes, so this text forces byte mode.
const std::string kLower = "abcdefghijklmnopqrstuvwxyz ,.";
// Exactly the 45 characters of alphanumeric mode; adding one from outside, as the reader test does
// with "abc", turns the input into bytes.
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:";

// Capacities of ISO/IEC 18004 Table 7 put the data in a version only when
// the mode and the character-count width are right.
TEST(QrEncode, ChoosesModeAndSmallestVersionByCapacity) {
    struct Case {
        const char* what;
        std::string data;
        int level;
        int version;
    };
    // Most cases sit right at a capacity limit. Version 1-L holds 19 codewords or 152 bits: 41
    // digits need 4 for the mode, 10 for the count and 137 for the digits, 151 in all, while 42
    // digits need 154 and move to version 2.
    const std::vector<Case> cases = {
        {"empty input: byte mode, count 0", "", 1, 1},
        {"41 digits fill 1-L numeric", Digits(41), 0, 1},
        {"42 digits need 2-L", Digits(42), 0, 2},
        {"25 upper-case fill 1-L alphanumeric", Text(25, kUpper), 0, 1},
        {"26 upper-case need 2-L", Text(26, kUpper), 0, 2},
        {"the same letters in lower case are bytes: 17 fill 1-L", Text(17, kLower), 0, 1},
        {"18 lower-case need 2-L", Text(18, kLower), 0, 2},
        {"10 alphanumeric fill 1-H", Text(10, kUpper), 3, 1},
        {"11 alphanumeric need 2-H", Text(11, kUpper), 3, 2},
        {"230 bytes fill 9-L (8-bit count)", Text(230, kLower), 0, 9},
        {"271 bytes fill 10-L (16-bit count)", Text(271, kLower), 0, 10},
        {"2,953 bytes fill 40-L", Text(2953, kLower), 0, 40},
        {"7,089 digits fill 40-L", Digits(7089), 0, 40},
        {"4,296 alphanumeric fill 40-L", Text(4296, kUpper), 0, 40},
        {"1,273 bytes fill 40-H", Text(1273, kLower), 3, 40},
        {"1,852 alphanumeric fill 40-H", Text(1852, kUpper), 3, 40},
    };
    for (const Case& c : cases) {
        // Versions outside 1 to 40 mean automatic choice, so the three arguments must lead to the
        // same version.
        for (int version : {-1, 0, 41}) {
            QRMatrix m;
            ASSERT_TRUE(QREncode(c.data, c.level, version, -1, m)) << c.what;
            EXPECT_EQ(m.version, c.version) << c.what << ", version argument " << version;
            EXPECT_EQ(m.size, 4 * c.version + 17) << c.what;
            EXPECT_EQ(m.ecLevel, c.level) << c.what;
            // Stops the test before the dark module is looked up by index.
            ASSERT_EQ(m.modules.size(), static_cast<size_t>(m.size) * m.size) << c.what;
            for (uint8_t v : m.modules) ASSERT_LE(v, 1) << c.what;
            // Row size - 8, column 8 is dark in each QR symbol whatever the mask; in version 1
            // that is row 13.
            EXPECT_EQ(m.modules[static_cast<size_t>(m.size - 8) * m.size + 8], 1)
                << c.what << ": dark module";
        }
    }
}

TEST(QrEncode, RefusesAndLeavesOutUntouched) {
    struct Case {
        const char* what;
        std::string data;
        int level;
        int version;
    };
    // A forced version is a hard limit and is not raised to one that fits: 42 digits are accepted
    // at 2-L above but refused here when version 1 is demanded.
    const std::vector<Case> cases = {
        {"level 4", "HELLO", 4, -1},
        {"level -1", "HELLO", -1, -1},
        {"2,954 bytes at L", Text(2954, kLower), 0, -1},
        {"7,090 digits at L", Digits(7090), 0, -1},
        {"4,297 alphanumeric at L", Text(4297, kUpper), 0, -1},
        {"1,853 alphanumeric at H", Text(1853, kUpper), 3, -1},
        {"1,274 bytes at H", Text(1274, kLower), 3, -1},
        {"forced version 1 too small for 42 digits at L", Digits(42), 0, 1},
        {"forced version 39 too small for 2,953 bytes", Text(2953, kLower), 0, 39},
        {"100 KB of digits", Digits(100000), 0, -1},
        {"100 KB of bytes", std::string(100000, '\xFF'), 0, 40},
    };
    for (const Case& c : cases) {
        QRMatrix out;
        // Values that a successful call would not leave: the smallest symbol has 21 modules a
        // side, and modules hold 0 or 1. The mask 5 also differs from the 2 passed below, so an
        // early write would be seen.
        out.size = 7;
        out.version = 3;
        out.mask = 5;
        out.ecLevel = 2;
        out.modules = {9, 8, 7};
        EXPECT_FALSE(QREncode(c.data, c.level, c.version, 2, out)) << c.what;
        EXPECT_EQ(out.size, 7) << c.what;
        EXPECT_EQ(out.version, 3) << c.what;
        EXPECT_EQ(out.mask, 5) << c.what;
        EXPECT_EQ(out.ecLevel, 2) << c.what;
        EXPECT_EQ(out.modules, (std::vector<uint8_t>{9, 8, 7})) << c.what;
    }
}

TEST(QrEncode, MaskArgument) {
    QRMatrix forced, automatic, eight;
    ASSERT_TRUE(QREncode("HELLO WORLD", 1, -1, 3, forced));
    EXPECT_EQ(forced.mask, 3);
    ASSERT_TRUE(QREncode("HELLO WORLD", 1, -1, -1, automatic));
    // Masks run from 0 to 7, so 8 counts as automatic, just like -1.
    ASSERT_TRUE(QREncode("HELLO WORLD", 1, -1, 8, eight));
    EXPECT_EQ(eight.mask, automatic.mask);
    EXPECT_EQ(eight.modules, automatic.modules);
    QRMatrix same;
    // Forcing the mask that the automatic choice reported must give the same symbol, which shows
    // that the mask field names the pattern really applied.
    ASSERT_TRUE(QREncode("HELLO WORLD", 1, -1, automatic.mask, same));
    EXPECT_EQ(same.modules, automatic.modules);
}

TEST(QrEncode, FieldAndCodewordHelpers) {
    // The powers of 2 repeat after 255 steps, so exponents are taken modulo 255, negative ones
    // included: -1 is 254, and -255 * 3 + 8 is 8.
    EXPECT_EQ(zorva::QRGFExp(255), 1);
    EXPECT_EQ(zorva::QRGFExp(-1), 0x8E);
    EXPECT_EQ(zorva::QRGFExp(8), 0x1D);  // x^8 reduced by x^8 + x^4 + x^3 + x^2 + 1
    EXPECT_EQ(zorva::QRGFExp(-255 * 3 + 8), 0x1D);
    EXPECT_EQ(zorva::QRGFLog(0x8E), 254);
    // Zero has no logarithm, so a zero factor on either side is a case of its own.
    EXPECT_EQ(zorva::QRGFMul(0, 0x53), 0);
    EXPECT_EQ(zorva::QRGFMul(0x53, 0), 0);
    // 0x80 * 2 is 0x100, one bit too long; XOR with the field polynomial 0x11D leaves 0x1D.
    EXPECT_EQ(zorva::QRGFMul(0x80, 2), 0x1D);
    // 0x8E is the inverse of 2, in line with QRGFExp(-1) above.
    EXPECT_EQ(zorva::QRGFMul(0x8E, 2), 1);

    EXPECT_EQ(zorva::QRTotalCodewords(1), 26);
    EXPECT_EQ(zorva::QRTotalCodewords(7), 196);
    EXPECT_EQ(zorva::QRTotalCodewords(14), 581);
    EXPECT_EQ(zorva::QRTotalCodewords(40), 3706);
    // Versions outside 1 to 40 and levels outside 0 to 3 give 0 codewords here, not an error.
    EXPECT_EQ(zorva::QRTotalCodewords(0), 0);
    EXPECT_EQ(zorva::QRTotalCodewords(41), 0);
    EXPECT_EQ(zorva::QRDataCodewords(1, 0), 19);
    EXPECT_EQ(zorva::QRDataCodewords(5, 3), 46);
    EXPECT_EQ(zorva::QRDataCodewords(40, 3), 1276);
    EXPECT_EQ(zorva::QRDataCodewords(1, 4), 0);
    EXPECT_EQ(zorva::QRDataCodewords(1, -1), 0);
    EXPECT_EQ(zorva::QRDataCodewords(41, 0), 0);
    EXPECT_TRUE(zorva::QRECTableConsistent());

    // Generator of degree 7 from the standard: exponents 21 102 238 149 146 229 87, lowest power first.
    std::vector<uint8_t> g7;
    for (int e : {21, 102, 238, 149, 146, 229, 87}) g7.push_back(static_cast<uint8_t>(zorva::QRGFExp(e)));
    // The generator is monic. Its leading coefficient 1 comes last because the order is lowest
    // power first, so degree 7 has 8 entries.
    g7.push_back(1);
    EXPECT_EQ(zorva::QRGeneratorPoly(7), g7);
    // Degree 0 is the constant 1, the empty product; a negative degree gives an empty vector.
    EXPECT_EQ(zorva::QRGeneratorPoly(0), std::vector<uint8_t>{1});
    EXPECT_TRUE(zorva::QRGeneratorPoly(-1).empty());

    // The standard's worked example: "01234567" as 1-M.
    const std::vector<uint8_t> data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                       0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    // The 16 data codewords and 10 for error correction make up the 26 of version 1 checked above.
    EXPECT_EQ(zorva::QRReedSolomon(data, 10),
              (std::vector<uint8_t>{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
    EXPECT_TRUE(zorva::QRReedSolomon(data, 0).empty());

    zorva::BitBuf bits;
    EXPECT_TRUE(bits.ToCodewords().empty());
    bits.Append(0b1011, 4);
    bits.Append(0x1FF, 9);
    EXPECT_EQ(bits.len(), 13u);
    // Bits are appended highest first: 1011 followed by nine ones reads 10111111 11111, and the
    // last codeword is filled with zeros to 11111000.
    EXPECT_EQ(bits.ToCodewords(), (std::vector<uint8_t>{0xBF, 0xF8}));
    for (int i = 0; i < 100; ++i) bits.Append(0xA5, 8);  // grows past the initial 72 bits
    // 13 + 800 = 813 bits need 102 codewords. The last one holds the 5 bits left over, the low
    // bits 00101 of 0xA5, and with zeros behind them that is 0x28.
    EXPECT_EQ(bits.ToCodewords().size(), 102u);
    EXPECT_EQ(bits.ToCodewords()[101], 0x28);
}

// Every version at every level, forced mask, digit data nearly filling the
// symbol: each module equal to the other encoder's. Checks the block table,
// interleaving, alignment positions, format and version information.
TEST(QrEncode, MatchesZintModuleForModule) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    for (int version = 1; version <= 40; ++version) {
        for (int level = 0; level < 4; ++level) {
            // Odd versions take masks 4 to 7 and even ones 0 to 3 over the four levels, so each
            // mask gets its turn.
            const int mask = (version * 4 + level) % 8;
            // Width of the character count in numeric mode, which grows after versions 9 and 26.
            const int countBits = version <= 9 ? 10 : version <= 26 ? 12 : 14;
            const int free = 8 * zorva::QRDataCodewords(version, level) - 4 - countBits;
            // Three digits take 10 bits. Version 1-L has 152 - 14 = 138 bits free, so 13 groups or
            // 39 digits, less 1 % 3 = 38. Subtracting version % 3 leaves a last group of three,
            // two or one digits in turn, which are encoded in different widths.
            const size_t digits = static_cast<size_t>(free / 10 * 3 - version % 3);
            const std::string data = Digits(digits);
            QRMatrix m;
            ASSERT_TRUE(QREncode(data, level, version, mask, m));
            ASSERT_EQ(m.version, version);
            const testsupport::ToolResult r = testsupport::RunTool(
                {"zint", "-b", "58", "--dump", "-d", data, "--vers=" + std::to_string(version),
                 "--mask=" + std::to_string(mask), "--secure=" + std::to_string(level + 1)});
            ASSERT_EQ(r.status, 0) << r.output;
            std::vector<std::string> rows;
            for (const std::string& line : testsupport::SplitLines(r.output + "\n")) {
                // Warnings share the stream; a row is hexadecimal digits and blanks only.
                if (line.empty() || line.find_first_not_of("0123456789ABCDEF ") != std::string::npos)
                    continue;
                std::string bits;
                for (char c : line) {
                    if (c == ' ') continue;
                    const int v = (c >= 'A') ? c - 'A' + 10 : c - '0';
                    // Each hexadecimal digit carries four modules, the leftmost in its highest
                    // bit.
                    for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
                }
                // Digits come in fours, so 21 modules need at least 24 bits; the surplus at the
                // right is cut off.
                rows.push_back(bits.substr(0, static_cast<size_t>(m.size)));
            }
            ASSERT_EQ(rows.size(), static_cast<size_t>(m.size))
                << "version " << version << " level " << level;
            // Counting the differences reports one failure per symbol instead of one per module.
            int diff = 0;
            for (int r0 = 0; r0 < m.size; ++r0)
                for (int c = 0; c < m.size; ++c)
                    diff += (rows[r0][c] == '1') != (m.modules[static_cast<size_t>(r0) * m.size + c] == 1);
            EXPECT_EQ(diff, 0) << "modules differ: version " << version << " level " << level << " mask "
                               << mask;
        }
    }
}

// Decoded by two independent readers, byte for byte, at the level and in
// the version the capacity tables give.
TEST(QrEncode, RoundTripsThroughReaders) {
    // Both programs are looked up before the skip is decided, so CI names each missing one. One
    // reader is enough to run the test.
    const bool zxing = ToolAvailable("ZXingReader"), zbar = ToolAvailable("zbarimg");
    if (!zxing && !zbar) GTEST_SKIP() << "no QR reader";
    std::string high;
    // Even positions fall from 0xFF, odd ones rise from 0x83, and all 40 bytes stay above 0x7F.
    for (int i = 0; i < 40; ++i) high += static_cast<char>(i % 2 ? 0x80 + i * 3 : 0xFF - i);
    // The explicit length is needed because the literal starts with a NUL. The total of 42 bytes
    // takes 4 + 8 + 336 = 348 bits, which fits 3-M with its 44 data codewords.
    high += std::string("\x00\x7F", 2);
    struct Case {
        const char* what;
        std::string data;
        int level;
        int version;
    };
    const std::vector<Case> cases = {
        {"empty", "", 1, 1},
        {"digits", "01234567890123456", 3, 1},
        {"upper-case text", "HELLO WORLD $%*+-./:", 2, 2},
        {"lower-case text", "hello, world", 0, 1},
        {"bytes above 0x7F and NUL", high, 1, 3},
        {"a few hundred bytes", Text(300, kLower), 0, 11},
        {"100 bytes at M", Text(100, kUpper + "abc"), 1, 6},
        {"version 7 digits at H (version information)", Digits(150), 3, 7},
    };
    testsupport::TempDir dir;
    // Indexed by the level number to get the letter the reader reports.
    const char* levels = "LMQH";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        QRMatrix m;
        ASSERT_TRUE(QREncode(c.data, c.level, -1, -1, m)) << c.what;
        EXPECT_EQ(m.version, c.version) << c.what;
        const std::string path = dir.Path("qr" + std::to_string(i) + ".pgm");
        WritePgm(m, path);
        if (zxing) {
            const testsupport::ToolResult r =
                testsupport::RunTool({"ZXingReader", "-format", "QRCode", path});
            EXPECT_EQ(Field(r.output, "Bytes"), Hex(c.data)) << c.what << "\n" << r.output;
            EXPECT_EQ(Field(r.output, "EC Level"), std::string(1, levels[c.level])) << c.what;
        }
        if (zbar && !c.data.empty()) {  // zbar reports nothing for an empty symbol
            // The path is handed over as $0 rather than pasted into the command, so the shell does
            // not split or expand it. Discarding the error stream keeps messages out of the
            // decoded bytes.
            const testsupport::ToolResult r =
                testsupport::RunTool({"sh", "-c", "zbarimg --raw -q -Sbinary \"$0\" 2>/dev/null", path});
            EXPECT_EQ(Hex(r.output), Hex(c.data)) << c.what;
        }
    }
}

TEST(QrEncode, FirstUseFromTwoThreadsGivesEqualSymbols) {
    // Both threads only read data and each writes its own matrix and flag, so anything they share
    // lies inside the encoder.
    const std::string data = Text(120, kLower);
    QRMatrix a, b;
    bool okA = false, okB = false;
    std::thread ta([&] { okA = QREncode(data, 2, -1, -1, a); });
    std::thread tb([&] { okB = QREncode(data, 2, -1, -1, b); });
    // Both joins must come before the flags and matrices are read, or the test itself would race
    // with the threads.
    ta.join();
    tb.join();
    ASSERT_TRUE(okA && okB);
    EXPECT_EQ(a.modules, b.modules);
    EXPECT_EQ(a.mask, b.mask);
}

}  // namespace
