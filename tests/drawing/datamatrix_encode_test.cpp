// The Data Matrix encoder, judged by two independent readers (dmtxread and
// the zxing reader) on images of its matrices, by dmtxread's raw codeword
// dump, and module by module against zint where both encode in ASCII.

#include "drawing/datamatrix_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "support/oracle.h"

namespace {

using zorva::DMEncode;
using zorva::DMMatrix;

// A binary greymap of the matrix, 4 pixels to a module, with the 4-module
// quiet zone that readers need.
std::string Pgm(const DMMatrix& m) {
    constexpr int kScale = 4, kQuiet = 4;
    const int side = (m.size + 2 * kQuiet) * kScale;
    std::string img = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int r = y / kScale - kQuiet, c = x / kScale - kQuiet;
            const bool dark = r >= 0 && r < m.size && c >= 0 && c < m.size &&
                              m.modules[static_cast<size_t>(r * m.size + c)] != 0;
            img += static_cast<char>(dark ? 0 : 255);
        }
    }
    return img;
}

bool DmtxAvailable() {
    static const bool found = testsupport::RunTool({"dmtxread", "--version"}).status == 0;
    if (!found && testsupport::UnderCi()) ADD_FAILURE() << "dmtxread is missing; scripts/setup installs it";
    return found;
}

bool ZxingAvailable() {
    static const bool found =
        testsupport::RunTool({"/usr/bin/python3", "-c", "import zxingcpp, PIL"}).status == 0;
    if (!found && testsupport::UnderCi())
        ADD_FAILURE() << "the zxing reader is missing; scripts/setup installs it";
    return found;
}

// The zxing reader in a process of its own (its search may abort): the
// decoded bytes in hex, or "none".
constexpr const char* kZxing = R"(
import sys, zxingcpp, PIL.Image
r = zxingcpp.read_barcode(PIL.Image.open(sys.argv[1]), formats=zxingcpp.BarcodeFormat.DataMatrix)
print(r.bytes.hex() if r is not None and r.valid else 'none')
)";

std::vector<std::string> MatrixRows(const DMMatrix& m) {
    std::vector<std::string> rows;
    for (int r = 0; r < m.size; ++r) {
        std::string row;
        for (int c = 0; c < m.size; ++c) row += m.modules[static_cast<size_t>(r * m.size + c)] ? '1' : '0';
        // Cut as ZintRows cuts; every row keeps its dark left-edge module, so
        // rows and their count still fix the matrix.
        rows.push_back(row.substr(0, row.find_last_of('1') + 1));
    }
    return rows;
}

TEST(DataMatrixEncoder, SizesAndCodewordsAsDmtxreadSeesThem) {
    if (!DmtxAvailable()) GTEST_SKIP() << "dmtxread missing";
    struct Case {
        const char* what;
        std::string data;
        int size;
        std::vector<int> codewords;  // the data codewords, pads included
    };
    // Pads after the first 129: 129 + ((149 p) mod 253 + 1), less 254 above 254.
    const std::vector<Case> cases = {
        {"empty: 129 then pads for positions 2 and 3", "", 10, {129, 175, 70}},
        {"digit pairs 12 34 56", "123456", 10, {142, 164, 186}},
        {"odd digit count leaves the last digit alone", "12345", 10, {142, 164, 54}},
        {"a digit followed by a letter is no pair", "1A2", 10, {50, 66, 51}},
        {"byte above 127 takes Upper Shift", "\xE9", 10, {235, 106, 129}},
        {"0x80 and 0xFF at the ends of the shifted range",
         std::string("\x80\xFF"),
         12,
         {235, 1, 235, 128, 129}},
        {"NUL is codeword 1", std::string(1, '\0'), 10, {1, 129, 70}},
        {"four codewords move to 12 x 12", "ABCD", 12, {66, 67, 68, 69, 129}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMatrix m;
        ASSERT_TRUE(DMEncode(c.data, m));
        EXPECT_EQ(m.size, c.size);
        testsupport::TempDir dir;
        testsupport::WriteFile(dir.Path("dm.pgm"), Pgm(m));
        const testsupport::ToolResult r = testsupport::RunTool({"dmtxread", "-c", "-N1", dir.Path("dm.pgm")});
        // One line per codeword, "index:value" after a blank or two.
        std::vector<int> got;
        for (const std::string& line : testsupport::SplitLines(r.output)) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            got.push_back(std::stoi(line.substr(colon + 1)));
        }
        ASSERT_GE(got.size(), c.codewords.size()) << r.output;
        got.resize(c.codewords.size());
        EXPECT_EQ(got, c.codewords) << r.output;
    }
}

TEST(DataMatrixEncoder, ErrorCorrectionOfThePublishedExample) {
    // The worked "123456" example of the symbology standard: data codewords
    // 142 164 186 of a 10 x 10 symbol take error correction 114 25 5 88 102.
    EXPECT_EQ(zorva::DMReedSolomon({142, 164, 186}, 5), (std::vector<uint8_t>{114, 25, 5, 88, 102}));
}

TEST(DataMatrixEncoder, RefusesBeyondFortyFourCodewordsLeavingOutAlone) {
    struct Case {
        const char* what;
        std::string data;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"44 letters fill 26 x 26", std::string(44, 'a'), true},
        {"45 letters", std::string(45, 'a'), false},
        {"88 digits pair into 44", std::string(88, '7'), true},
        {"89 digits need 45", std::string(89, '7'), false},
        {"22 shifted bytes take 44", std::string(22, '\xE9'), true},
        {"43 letters and one shifted byte", std::string(43, 'a') + "\xE9", false},
        {"100 KB", std::string(100000, '\xFF'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMatrix m;
        m.size = 3;
        m.modules = {7, 7};
        EXPECT_EQ(DMEncode(c.data, m), c.fits);
        if (c.fits) {
            EXPECT_EQ(m.size, 26);
            EXPECT_EQ(m.modules.size(), 26u * 26u);
        } else {
            EXPECT_EQ(m.size, 3);
            EXPECT_EQ(m.modules, (std::vector<uint8_t>{7, 7}));
        }
    }
}

TEST(DataMatrixEncoder, ModulesEqualZintForEverySize) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    // Data that zint also encodes in ASCII (mixed case and punctuation, so
    // no other encodation is shorter), one case per symbol size: between
    // them they take both corner shapes that square single-region symbols
    // reach and the fixed bottom-right pattern of the 12, 16, 20 and 24 sides.
    const std::vector<std::pair<std::string, int>> cases = {
        {"a", 10},
        {"Hello", 12},
        {"Caf\\xE9 1", 14},
        {"Zo.Rv!A #99,g", 16},
        {"Mi.Xe 31415-D/Ca,Se;", 18},
        {"Mi.Xe-D/Ca,Se;Da!Ta?", 20},
        {"Mi.Xe 31415-D/Ca,Se;Da!Ta?Fo+Xq", 22},
        {"Mi.Xe 31415-D/Ca,Se;Da!Ta?Fo+Xq=Ju@Mp", 24},
        {"Pa.Ck;My,Bo!Xw?It-Hf+Iv/Ed:Oz=En@Li[Qu]Or(Ju", 26},
    };
    for (const auto& [escaped, size] : cases) {
        SCOPED_TRACE(escaped);
        std::string data;
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped.compare(i, 2, "\\x") == 0) {
                data += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                data += escaped[i];
            }
        }
        DMMatrix m;
        ASSERT_TRUE(DMEncode(data, m));
        EXPECT_EQ(m.size, size);
        EXPECT_EQ(MatrixRows(m), testsupport::ZintRows(71, escaped, {"--square", "--binary"}));
    }
}

TEST(DataMatrixEncoder, ReadersReturnTheBytesExactly) {
    if (!DmtxAvailable()) GTEST_SKIP() << "dmtxread missing";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"digits", "0123456789"},
        {"upper-case text", "HELLO WORLD"},
        {"lower-case text", "hello world"},
        {"bytes above 0x7F", "caf\xE9 \x80\xFF\xA0"},
        {"control bytes", std::string("\x00\x01\x1F\x7F", 4)},
        {"longest text that fits", std::string("Pack my box with five dozen liquor jugs!!!!")},
        {"longest digit run that fits", std::string(88, '9')},
    };
    for (const auto& [what, data] : cases) {
        SCOPED_TRACE(what);
        DMMatrix m;
        ASSERT_TRUE(DMEncode(data, m));
        testsupport::TempDir dir;
        const std::string path = dir.Path("dm.pgm");
        testsupport::WriteFile(path, Pgm(m));
        const testsupport::ToolResult dmtx = testsupport::RunTool({"dmtxread", "-N1", path});
        EXPECT_EQ(dmtx.status, 0) << dmtx.output;
        EXPECT_EQ(testsupport::HexOf(dmtx.output), testsupport::HexOf(data));
        if (ZxingAvailable()) {
            EXPECT_EQ(testsupport::RunPython(kZxing, {path}), testsupport::HexOf(data) + "\n");
        }
    }
}

}  // namespace
