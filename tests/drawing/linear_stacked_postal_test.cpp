// DataBar, stacked Code 128, HIBC, Flattermarken and the postal codes.
// DataBar patterns are judged against zint's dump; the patterns of this
// library's own layouts against the published Code 128 widths and the worked
// examples of their design.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "drawing/linear_symbologies.h"

using namespace zorva;

namespace {

// Modules of a width string, alternating from dark; '0' widths keep their turn.
std::string Expand(const std::vector<std::string>& widthStrings) {
    std::string modules;
    bool dark = true;
    for (const std::string& widths : widthStrings) {
        for (char w : widths) {
            modules.append(static_cast<size_t>(w - '0'), dark ? '1' : '0');
            dark = !dark;
        }
    }
    return modules;
}

// Code 128 element widths of the standard, by value.
const char* const kStartA = "211412";
const char* const kStartB = "211214";
const char* const kStartC = "211232";
const char* const kStop = "2331112";
const char* const kValue3 = "121223";

TEST(DataBarOmni, LinearPatternMatchesZint) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    for (const char* data : {"1", "0000000000001", "2001234567890", "9999999999999", "1234567890123", "0",
                             "4537076", "7265430000000"}) {
        SCOPED_TRACE(data);
        const LinearBarcode code = EncodeDataBar14(data, false, false);
        ASSERT_TRUE(code.ok);
        EXPECT_EQ(code.kind, kBarsKind);
        const std::vector<std::string> zint = testsupport::ZintRows(29, data);
        ASSERT_EQ(zint.size(), 1u);
        EXPECT_EQ(code.bars, zint[0]);
    }
}

TEST(DataBarOmni, TextCarriesApplicationIdentifierAndCheckDigit) {
    struct Case {
        const char* data;
        const char* text;
    };
    // Weights 3, 1, ..., 3 from the left over the 13 padded digits (zint shows the same).
    const Case cases[] = {{"1", "(01)00000000000017"},
                          {"2001234567890", "(01)20012345678909"},
                          {"9999999999999", "(01)99999999999997"}};
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDataBar14(c.data, false, false).text, c.text) << c.data;
    }
}

TEST(DataBarOmni, StackedRowsCarryTheLinearHalves) {
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    for (const char* data : {"1", "2001234567890", "9999999999999"}) {
        SCOPED_TRACE(data);
        for (bool tall : {false, true}) {
            const LinearBarcode code = EncodeDataBar14(data, true, tall);
            ASSERT_TRUE(code.ok);
            EXPECT_EQ(code.kind, kStackedRowsKind);
            EXPECT_TRUE(code.text.empty());
            ASSERT_EQ(code.rows.size(), 2u);
            EXPECT_EQ(code.rowHeights, tall ? std::vector<double>({10, 10}) : std::vector<double>({5, 7}));
            ASSERT_EQ(code.rows[0].size(), code.rows[1].size());
            std::string alternating;
            for (size_t i = 0; i < code.rows[0].size(); ++i) alternating += i % 2 == 0 ? '1' : '0';
            EXPECT_EQ(code.separator, alternating);
            // zint's rows add a guard pair (after the upper, before the lower
            // half) that this layout leaves out; the halves themselves agree.
            const std::vector<std::string> zint = testsupport::ZintRows(79, data);
            ASSERT_EQ(zint.size(), 3u);
            EXPECT_EQ(code.rows[0], zint[0].substr(0, 48));
            EXPECT_EQ(code.rows[1], zint[2].substr(2, 48));
        }
    }
}

TEST(Stacked128, RowsOfPublishedPatternsPaddedWithValue3) {
    struct Case {
        std::string data;
        int perRow;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Three characters still make two rows; start A, B, C rotate.
        {"abc",
         4,
         {Expand({kStartA, "121124", "121421", "141122", kValue3, kStop}),
          Expand({kStartB, kValue3, kValue3, kValue3, kValue3, kStop})}},
        // A tab shows the space pattern; 0xE9 wraps to (233 - 32) mod 103 = 98.
        {"\t\xE9"
         "ABCD",
         2,
         {Expand({kStartA, "212222", "411311", kStop}), Expand({kStartB, "111323", "131123", kStop}),
          Expand({kStartC, "131321", "112313", kStop})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const LinearBarcode code = EncodeStacked128(c.data, c.perRow);
        ASSERT_TRUE(code.ok);
        EXPECT_EQ(code.kind, kStackedRowsKind);
        EXPECT_EQ(code.rows, c.rows);
        EXPECT_EQ(code.rowHeights, std::vector<double>(c.rows.size(), 8));
        EXPECT_EQ(code.separator, "X");
        EXPECT_TRUE(code.text.empty());
    }
}

TEST(Stacked128, RefusesDataBeyondSixteenRowsInsteadOfDroppingIt) {
    for (int perRow : {4, 5, 8}) {
        SCOPED_TRACE(perRow);
        const std::string full(static_cast<size_t>(16 * perRow), 'Z');
        const LinearBarcode code = EncodeStacked128(full, perRow);
        ASSERT_TRUE(code.ok);
        EXPECT_EQ(code.rows.size(), 16u);
        EXPECT_FALSE(EncodeStacked128(full + "Z", perRow).ok);
    }
}

TEST(HibcBody, PrefixUpperCaseAndMod43Check) {
    struct Case {
        std::string data;
        std::string body;
    };
    const Case cases[] = {
        {"abc", "+ABCV"},      // (41 + 10 + 11 + 12) mod 43 = 31
        {"", "++"},            // 41 alone
        {"a#b", "+A#BJ"},      // '#' adds nothing: 41 + 10 + 11 = 62, mod 43 = 19
        {"\xE9z", "+\xE9ZX"},  // only a to z change case: 41 + 35 = 76, mod 43 = 33
        // zint's HIBC Code 39 shows the same check characters for this and for ABC.
        {"A123BJC5D6E71", "+A123BJC5D6E71G"},
    };
    for (const Case& c : cases) EXPECT_EQ(HIBCBody(c.data), c.body) << c.data;
}

TEST(FlattermarkenJapanKorea, WorkedExamples) {
    const LinearBarcode flat = EncodeFlattermarken("90210");
    ASSERT_TRUE(flat.ok);
    EXPECT_EQ(flat.bars, "10001000100010001");
    EXPECT_TRUE(flat.text.empty());
    EXPECT_EQ(EncodeFlattermarken("7").bars, "1");

    const LinearBarcode japan = EncodeJapanPost("1-2 3");
    ASSERT_TRUE(japan.ok);
    EXPECT_EQ(japan.kind, kFourStateKind);
    // Start F, then the states of 1, 2 and 3 (the other bytes are skipped).
    EXPECT_EQ(japan.states, "FFDADFAFAD" + std::string(51, 'T') + "F");
    // No digit at all still gives a symbol; 21 digits need no padding.
    EXPECT_EQ(EncodeJapanPost("ab").states, "F" + std::string(60, 'T') + "F");
    EXPECT_EQ(EncodeJapanPost(std::string(21, '8')).states.size(), 65u);

    const LinearBarcode korea = EncodeKoreaPost("1234");
    ASSERT_TRUE(korea.ok);
    EXPECT_EQ(korea.kind, kBarsKind);
    EXPECT_EQ(korea.text, "001234");
    // Check digit 0 first, then 4, 3, 2, 1, 0, 0; every digit starts dark.
    const std::string zero = Expand({"1313150613"});
    EXPECT_EQ(korea.bars, zero + Expand({"0413171313"}) + Expand({"1506131313"}) + Expand({"0417131313"}) +
                              Expand({"0713131313"}) + zero + zero);
    // 000005: check digit 5.
    EXPECT_EQ(EncodeKoreaPost("5").bars,
              Expand({"1713131313"}) + Expand({"1713131313"}) + zero + zero + zero + zero + zero);
}

TEST(LinearStackedPostal, RefusesWhatItCannotEncode) {
    const std::string nul(
        "12\0"
        "3",
        4);
    EXPECT_FALSE(EncodeFlattermarken("").ok);
    EXPECT_FALSE(EncodeFlattermarken("12a").ok);
    EXPECT_FALSE(EncodeFlattermarken(nul).ok);
    for (bool stacked : {false, true}) {
        EXPECT_FALSE(EncodeDataBar14("", stacked, false).ok);
        EXPECT_FALSE(EncodeDataBar14("12345678901234", stacked, false).ok);
        EXPECT_FALSE(EncodeDataBar14("123 456", stacked, false).ok);
        EXPECT_FALSE(EncodeDataBar14("\xB9"
                                     "1",
                                     stacked, true)
                         .ok);
    }
    EXPECT_FALSE(EncodeStacked128("", 4).ok);
    EXPECT_FALSE(EncodeStacked128("AB", 0).ok);
    EXPECT_FALSE(EncodeStacked128("AB", -5).ok);
    EXPECT_FALSE(EncodeStacked128("AB", 1 << 30).ok);
    EXPECT_FALSE(EncodeJapanPost("").ok);
    EXPECT_FALSE(EncodeKoreaPost("").ok);
    EXPECT_FALSE(EncodeKoreaPost("1234567").ok);
    EXPECT_FALSE(EncodeKoreaPost("12-34").ok);
    EXPECT_FALSE(EncodeKoreaPost("\xB2").ok);
}

}  // namespace
