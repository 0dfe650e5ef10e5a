// The further linear and postal encoders, judged against zint's module
// dumps where it encodes a symbology the same way, and against the published
// worked examples where ours deliberately differs (our own stand-in patterns,
// the empty RM4SCC).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "drawing/linear_symbologies.h"

namespace {

using zorva::LinearBarcode;

// Bar letters of a zint postal dump. A 3-row dump (ascender, tracker,
// descender) has a bar wherever the tracker row is dark; a 2-row dump has one
// every other module. Full = 'F', top only = 'A', bottom only = 'D', else 'T'.
std::string ZintStates(const std::vector<std::string>& rows) {
    // No real bar string contains "?", so a dump with any other row count, the empty one of a
    // refused symbol included, fails the comparison and can't match by accident.
    if (rows.size() != 2 && rows.size() != 3) return "?";
    // Rows may differ in length. A column past the end of a row counts as light, so the lookups
    // below stay in range.
    auto dark = [](const std::string& row, size_t at) { return at < row.size() && row[at] == '1'; };
    const std::string& top = rows.front();
    const std::string& bottom = rows.back();
    // The longest row sets the width. Measuring only the top row could drop trailing bars that
    // have no ascender.
    size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    std::string states;
    // Bars stand on even columns with a light gap after each, hence the step of 2.
    for (size_t at = 0; at < width; at += 2) {
        // With three rows a light tracker means there is no bar here. With two rows nothing is
        // skipped, so an even column that is light in both rows still counts, as 'T'.
        if (rows.size() == 3 && !dark(rows[1], at)) continue;
        const bool up = dark(top, at);
        const bool down = dark(bottom, at);
        // Both ends are tested first, or a full bar would come out as 'A'. Top 10001, tracker
        // 10101 and bottom 00001 give A at column 0, T at column 2 and F at column 4, so "ATF".
        states += up && down ? 'F' : up ? 'A' : down ? 'D' : 'T';
    }
    return states;
}

// zint's two-row POSTNET/PLANET dump as tall '1' and short '0' bars.
std::string ZintHeights(const std::vector<std::string>& rows) {
    // As above, "?" can't equal a string of '1' and '0', so a dump of the wrong shape fails the
    // test.
    if (rows.size() != 2) return "?";
    std::string states;
    // The bottom row says whether a bar exists and the top row whether it is tall. Top 10001 over
    // bottom 10101 gives "101". Unlike the four-state reading, a column that is light at the
    // bottom adds nothing.
    for (size_t at = 0; at < rows[1].size(); at += 2) {
        if (rows[1][at] == '1') states += (at < rows[0].size() && rows[0][at] == '1') ? '1' : '0';
    }
    return states;
}

// Chooses how zint's rows are reduced before comparing, which kind the result must have, and
// whether its bars or its states are compared.
enum class Shape { kModules, kFourState, kHeights };

struct ZintCase {
    const char* what;
    int symbology;
    // Written the way zint wants it, which need not be the argument our encoder got.
    const char* zintData;
    // Must not be null: the loop reads its first character to tell whether there is an option to
    // pass.
    const char* option;  // "" for none
    Shape shape;
    // Filled while the table is built, so the encoders have all run before the loop sets its first
    // trace label.
    LinearBarcode got;
};

TEST(LinearMiscEncoders, AgreeWithZint) {
    // The skip leaves the whole test, the RM4SCC loop at the end included. The hand-written
    // patterns in the next test need no zint and still run.
    if (!testsupport::ZintAvailable()) GTEST_SKIP() << "zint missing";
    using namespace zorva;
    using enum Shape;
    // The two inputs of a row may differ on purpose. UPC-E puts the number system before the six
    // digits for zint, and "01234565" also carries the check digit. Australia Post "1" must equal
    // zint's "00000001", which shows the zero padding, and lower-case KIX, FIM and DAFT input must
    // match upper-case data.
    ZintCase cases[] = {
        // UPC-E: the four expansion rules of the last digit, both number
        // systems, a check digit of 0 (parity EEEOOO) and a given check digit.
        {"upce n6=6", 37, "0123456", "", kModules, EncodeUPCE('0', "123456", 0)},
        {"upce system 1", 37, "1123456", "", kModules, EncodeUPCE('1', "123456", 0)},
        {"upce n6=0", 37, "0123450", "", kModules, EncodeUPCE('0', "123450", 0)},
        {"upce n6=3", 37, "0654323", "", kModules, EncodeUPCE('0', "654323", 0)},
        {"upce n6=4", 37, "0987654", "", kModules, EncodeUPCE('0', "987654", 0)},
        {"upce check 0", 37, "0000000", "", kModules, EncodeUPCE('0', "000000", 0)},
        {"upce given check", 37, "01234565", "", kModules, EncodeUPCE('0', "123456", '5')},
        {"plessey 0", 86, "0", "", kModules, EncodePlessey("0")},
        {"plessey long", 86, "9876543210", "", kModules, EncodePlessey("9876543210")},
        {"msi", 47, "1234", "--vers=1", kModules, BarcodeEncodeMSI_ForTest("1234")},
        {"msi odd length", 47, "987654321", "--vers=1", kModules, BarcodeEncodeMSI_ForTest("987654321")},
        {"fim a", 49, "A", "", kModules, EncodeFIM("a")},
        {"fim b", 49, "B", "", kModules, EncodeFIM("B")},
        {"fim c", 49, "C", "", kModules, EncodeFIM("C")},
        {"fim d", 49, "D", "", kModules, EncodeFIM("d")},
        {"fim e", 49, "E", "", kModules, EncodeFIM("e")},
        {"pharma 4", 51, "4", "", kModules, EncodePharmaOne("4")},
        {"pharma 1234", 51, "1234", "", kModules, EncodePharmaOne("1234")},
        {"pharma max", 51, "131070", "", kModules, EncodePharmaOne("131070")},
        {"pharma2 12345", 53, "12345", "", kFourState, EncodePharmaTwo("12345")},
        {"pharma2 max", 53, "64570080", "", kFourState, EncodePharmaTwo("64570080")},
        {"postnet", 40, "12345", "", kHeights, EncodePostnet("12345", false)},
        {"postnet one digit", 40, "1", "", kHeights, EncodePostnet("1", false)},
        {"planet", 82, "12345678901", "", kHeights, EncodePostnet("12345678901", true)},
        {"auspost", 63, "12345678", "", kFourState, EncodeAusPost("12345678", "11")},
        {"auspost padded", 63, "00000001", "", kFourState, EncodeAusPost("1", "11")},
        {"auspost reply", 66, "39987520", "", kFourState, EncodeAusPost("39987520", "45")},
        {"auspost route", 67, "56439111", "", kFourState, EncodeAusPost("56439111", "87")},
        {"auspost redirect", 68, "98765432", "", kFourState, EncodeAusPost("98765432", "92")},
        {"kix", 90, "1231FZ13XHS", "", kFourState, EncodeRM4SCC("1231fz13XHS", true)},
        {"daft", 93, "DAFTFADT", "", kFourState, EncodeDAFT("daftFADT")},
    };
    for (const ZintCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options;
        if (*c.option != 0) options.push_back(c.option);
        const std::vector<std::string> rows = testsupport::ZintRows(c.symbology, c.zintData, options);
        // An ASSERT returns from the test, so one refused row also leaves the later rows and the
        // RM4SCC loop unjudged.
        ASSERT_FALSE(rows.empty()) << "zint refused " << c.zintData;
        ASSERT_TRUE(c.got.ok);
        std::string want;
        switch (c.shape) {
            case kModules:
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(c.got.kind, kBarsKind);
                want = rows[0];
                break;
            case kFourState:
                EXPECT_EQ(c.got.kind, kFourStateKind);
                want = ZintStates(rows);
                break;
            case kHeights:
                EXPECT_EQ(c.got.kind, kTwoHeightKind);
                want = ZintHeights(rows);
                break;
        }
        // The field is chosen by the shape in the table, not by the kind in the result, so a wrong
        // kind can't steer the comparison to another field.
        EXPECT_EQ(c.shape == kModules ? c.got.bars : c.got.states, want);
    }

    // RM4SCC with its start bar, check character and stop bar.
    for (const char* data : {"55", "SN34RD1A", "0", "1231FZ13XHS"}) {
        SCOPED_TRACE(data);
        // With false the start bar, check character and stop bar are drawn. The KIX row above
        // passes true and gets none of them.
        const LinearBarcode got = EncodeRM4SCC(data, false);
        ASSERT_TRUE(got.ok);
        // There is no separate check for a refusal here: an empty dump turns into "?" and fails.
        EXPECT_EQ(got.states, ZintStates(testsupport::ZintRows(70, data)));
    }
}

// Worked examples of our own patterns and of the cases zint cannot judge.
TEST(LinearMiscEncoders, WorkedExamples) {
    using namespace zorva;
    struct Case {
        const char* what;
        LinearBarcode got;
        // Also selects which field of the result is compared with the pattern.
        int32_t kind;
        std::string pattern;  // bars for kind 0, states otherwise
        std::string text;
    };
    // Telepen draws a 1 as 1110 and a 0 as 10: 'A' is 1000001 plus parity 0, as two bits are set.
    // In the channel pattern digit d is d + 2 dark modules and two light ones, so 1 is 11100.
    // POSTNET 12345 sums to 15, so its check digit is 5, and PLANET swaps tall and short.
    // One-track Pharmacode counts 1 for a narrow and 2 for a wide bar, times 1, 2, 4 from the
    // right: 4 is narrow 2 + wide 2. Two-track is base 3 with D=1, A=2, F=3: 5 is 3 + 2, "DA".
    Case cases[] = {
        {"telepen A", EncodeTelepenStandin("A"), kBarsKind,
         "101110"
         "1110"
         "10101010"
         "10"
         "1110"
         "10"
         "100010",
         "A"},
        // Bit 7 is ignored and seven set bits give odd parity.
        {"telepen 0xFF", EncodeTelepenStandin("\xFF"), kBarsKind,
         "101110"
         "1110111011101110111011101110"
         "1110"
         "100010",
         "\xFF"},
        {"channel 12", EncodeChannelStandin("12"), kBarsKind,
         "11110"
         "11100"
         "111100"
         "1111",
         "12"},
        {"channel 0", EncodeChannelStandin("0"), kBarsKind,
         "11110"
         "1100"
         "1111",
         "0"},
        {"plessey 0", EncodePlessey("0"), kBarsKind,
         "1110111010001110" + std::string("1000100010001000") + "10001000100010001000100010001000" +
             "1110001000101110111",
         "0"},
        {"postnet 12345", EncodePostnet("12345", false), kTwoHeightKind,
         "1"
         "00011"
         "00101"
         "00110"
         "01001"
         "01010"
         "01010"
         "1",
         ""},
        {"planet 12345", EncodePostnet("12345", true), kTwoHeightKind,
         "1"
         "11100"
         "11010"
         "11001"
         "10110"
         "10101"
         "10101"
         "1",
         ""},
        {"postnet one digit", EncodePostnet("7", false), kTwoHeightKind,
         "1"
         "10001"
         "00110"
         "1",
         ""},
        {"pharma 3", EncodePharmaOne("3"), kBarsKind, "1001", ""},
        // The least significant bar on the right, as readers take it.
        {"pharma 4", EncodePharmaOne("4"), kBarsKind, "100111", ""},
        {"pharma 5", EncodePharmaOne("0005"), kBarsKind, "111001", ""},
        {"pharma2 4", EncodePharmaTwo("4"), kFourStateKind, "DD", ""},
        {"pharma2 5", EncodePharmaTwo("5"), kFourStateKind, "DA", ""},
        {"pharma2 6", EncodePharmaTwo("6"), kFourStateKind, "DF", ""},
        // Start, the bars of the first character as the check, stop; KIX
        // has none of them.
        {"rm4scc empty", EncodeRM4SCC("", false), kFourStateKind, "ATTFFF", ""},
        {"kix empty", EncodeRM4SCC("", true), kFourStateKind, "", ""},
        // Rows 1 + 1 = 2, columns 6 + 6 = 12, 0 mod 6: the sixth. Row 2,
        // column 6 is index 11 (B), values 2031.
        {"rm4scc check", EncodeRM4SCC("55", false), kFourStateKind,
         "A"
         "DDAA"
         "DDAA"
         "DFTA"
         "F",
         ""},
        {"kix one char", EncodeRM4SCC("z", true), kFourStateKind, "FFTT", ""},
        {"daft lower case", EncodeDAFT("fad"), kFourStateKind, "FAD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.got.ok);
        EXPECT_EQ(c.got.kind, c.kind);
        // Goes by the expected kind, so a result with the wrong kind is still compared in the
        // right field.
        EXPECT_EQ(c.kind == kBarsKind ? c.got.bars : c.got.states, c.pattern);
        EXPECT_EQ(c.got.text, c.text);
    }

    const LinearBarcode four = Encode4StateStandin("A", 65);
    ASSERT_TRUE(four.ok);
    EXPECT_EQ(four.states.size(), 65u);
    // Only the first 20 bars are pinned by value; the rest are checked by count alone.
    EXPECT_EQ(four.states.substr(0, 20), "TDTAADATFAATTDDDDTFF");
    // The second argument alone sets the number of bars, whatever the length of the text.
    EXPECT_EQ(Encode4StateStandin("a much longer text than the bar count", 66).states.size(), 66u);

    // The largest value is sixteen wide bars: 2 * (1 + 2 + ... + 32768) = 131070. The first bar
    // has no gap before it and each further one adds two light and three dark modules.
    std::string sixteenWide = "111";
    for (int i = 1; i < 16; ++i) sixteenWide += "00111";
    EXPECT_EQ(EncodePharmaOne("131070").bars, sixteenWide);
    // Number system, six digits, then the given check digit.
    EXPECT_EQ(EncodeUPCE('1', "123456", '5').text, "11234565");
    // Doubling every second digit from the right gives 8 + 3 + 4 + 1 = 16, so the check digit is
    // 4.
    EXPECT_EQ(BarcodeEncodeMSI_ForTest("1234").text, "12344");
    // The single digit is padded to eight first: 2 start bars, 4 for the format code, 16 for the
    // digits, 1 filler, 12 for error correction and 2 stop bars make 37.
    EXPECT_EQ(EncodeAusPost("1", "11").states.size(), 37u);

    // Check digits: "036000291452" and "4006381333931" are published
    // examples of UPC-A and EAN-13.
    EXPECT_EQ(EanCheck("03600029145"), '2');
    // Weights 3 and 1 alternate from the right and sum to 89, so 1 is missing to the next ten.
    EXPECT_EQ(EanCheck("400638133393"), '1');
    // A sum of 0 must give 0; a plain 10 minus the remainder would give 10, which is no digit.
    EXPECT_EQ(EanCheck("0"), '0');
    EXPECT_TRUE(AllDigits("0123456789"));
    // Empty input counts as not numeric, though no character in it is wrong.
    EXPECT_FALSE(AllDigits(""));
    EXPECT_FALSE(AllDigits("12 3"));
    // The explicit length keeps the NUL in the string. Without it the string would be just "1" and
    // pass.
    EXPECT_FALSE(AllDigits(std::string("1\0", 2)));
}

TEST(LinearMiscEncoders, RefuseWhatTheyCannotEncode) {
    using namespace zorva;
    // The length of 5 keeps the bytes after the NUL. The literal is split because "\x1B9" would be
    // read as one hex escape.
    const std::string hostile(
        "\x80\xFF\x00\x1B"
        "9",
        5);
    // Far beyond any integer type, so the value must be refused without overflowing on the way.
    const std::string longDigits(100000, '9');
    struct Case {
        const char* what;
        LinearBarcode got;
    };
    // Several rows sit one step outside a value accepted above: Pharmacode 2 and 131071 against 3
    // and 131070, two-track 3 and 64570081 against 4 and 64570080.
    Case cases[] = {
        {"telepen empty", EncodeTelepenStandin("")},
        {"channel empty", EncodeChannelStandin("")},
        {"channel letter", EncodeChannelStandin("1a")},
        {"channel high byte", EncodeChannelStandin(hostile)},
        {"4-state empty", Encode4StateStandin("", 65)},
        {"plessey empty", EncodePlessey("")},
        {"plessey letter", EncodePlessey("12A")},
        {"plessey hex digit", EncodePlessey("F")},
        {"upce 5 digits", EncodeUPCE('0', "12345", 0)},
        {"upce 7 digits", EncodeUPCE('0', "1234567", 0)},
        {"upce letter", EncodeUPCE('0', "12345A", 0)},
        {"upce bad check", EncodeUPCE('0', "123456", 'x')},
        {"upce bad system", EncodeUPCE('\xFF', "123456", 0)},
        {"postnet empty", EncodePostnet("", false)},
        {"postnet letter", EncodePostnet("12a", true)},
        {"fim empty", EncodeFIM("")},
        {"fim F", EncodeFIM("F")},
        {"fim with more after the letter", EncodeFIM("Cxyz")},
        {"fim of two letters", EncodeFIM("EA")},
        {"fim high byte", EncodeFIM(hostile)},
        {"pharma 2", EncodePharmaOne("2")},
        {"pharma 131071", EncodePharmaOne("131071")},
        {"pharma long", EncodePharmaOne(longDigits)},
        {"pharma empty", EncodePharmaOne("")},
        {"pharma2 3", EncodePharmaTwo("3")},
        {"pharma2 64570081", EncodePharmaTwo("64570081")},
        {"pharma2 hostile", EncodePharmaTwo(hostile)},
        {"auspost 9 digits", EncodeAusPost("123456789", "11")},
        {"auspost empty", EncodeAusPost("", "11")},
        {"auspost letter", EncodeAusPost("1234567A", "11")},
        {"auspost bad fcc", EncodeAusPost("12345678", "1x")},
        {"rm4scc hyphen", EncodeRM4SCC("AB-1", false)},
        {"kix hyphen", EncodeRM4SCC("-", true)},
        {"rm4scc hostile", EncodeRM4SCC(hostile, false)},
        {"daft empty", EncodeDAFT("")},
        {"daft other letter", EncodeDAFT("FAX")},
        {"msi empty", BarcodeEncodeMSI_ForTest("")},
        {"msi letter", BarcodeEncodeMSI_ForTest("12a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.got.ok);
        // A refusal must leave no partial output, even when good characters come first, as in
        // "12a".
        EXPECT_TRUE(c.got.bars.empty());
        EXPECT_TRUE(c.got.states.empty());
        EXPECT_TRUE(c.got.text.empty());
    }
}

}  // namespace
