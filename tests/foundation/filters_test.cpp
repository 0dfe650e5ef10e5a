#include "foundation/filters.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/lzw.h"
#include "foundation/predictors.h"

namespace zorva {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Random bytes broken by runs of one value, so that both record kinds and all
// code widths occur.
std::string Mixed(size_t n) {
    std::mt19937 gen(3);
    std::string s;
    while (s.size() < n) {
        if (gen() % 4 == 0) {
            s.append(1 + gen() % 300, static_cast<char>(gen()));
        } else {
            s.push_back(static_cast<char>('a' + gen() % 6));
        }
    }
    s.resize(n);
    return s;
}

::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure()
           << "got " << got.size() << " bytes, want " << want.size() << ", first difference at " << at;
}

// Packs codes most significant bit first, as the LZW filter reads them.
class CodeWriter {
public:
    void Put(int code, int width) {
        for (int bit = width - 1; bit >= 0; --bit) {
            if (bits_ % 8 == 0) out_.push_back('\0');
            if ((code >> bit) & 1) out_.back() = static_cast<char>(out_.back() | (0x80 >> (bits_ % 8)));
            ++bits_;
        }
    }
    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
    size_t bits_ = 0;
};

int ReadBits(const std::string& s, size_t start, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) {
        size_t bit = start + i;
        v = v << 1 | ((static_cast<uint8_t>(s[bit / 8]) >> (7 - bit % 8)) & 1);
    }
    return v;
}

TEST(Filters, EveryFilterRoundTrips) {
    struct Codec {
        const char* name;
        std::function<std::string(const std::string&)> encode, decode;
    };
    const Codec codecs[] = {
        {"LZW early change 1", [](auto& s) { return LzwEncode(s, 1); },
         [](auto& s) { return LzwDecode(s, 1); }},
        {"LZW early change 0", [](auto& s) { return LzwEncode(s, 0); },
         [](auto& s) { return LzwDecode(s, 0); }},
        {"ASCII85", Ascii85Encode, Ascii85Decode},
        {"ASCIIHex", AsciiHexEncode, AsciiHexDecode},
        {"RunLength", RunLengthEncode, RunLengthDecode},
    };
    const std::string inputs[] = {"",
                                  "x",
                                  "ababababab",
                                  std::string(1000, '\0'),
                                  std::string(100000, 'q'),
                                  RandomBytes(5000, 1),
                                  Mixed(200000),
                                  RandomBytes(1 << 20, 2)};
    for (const Codec& codec : codecs) {
        for (const std::string& in : inputs) {
            EXPECT_TRUE(SameBytes(codec.decode(codec.encode(in)), in))
                << codec.name << ", " << in.size() << " bytes";
        }
    }
}

TEST(Lzw, MatchesTheFilterDefinitionExample) {
    // The LZWDecode example of the PDF definition: codes 256 45 258 258 65 259 66 257.
    std::string encoded = Bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01});
    EXPECT_EQ(LzwEncode("-----A---B", 1), encoded);
    EXPECT_EQ(LzwDecode(encoded, 1), "-----A---B");
    EXPECT_EQ(LzwEncode("", 1), Bytes({0x80, 0x40, 0x40}));
    EXPECT_EQ(LzwDecode("", 1), "");
}

TEST(Lzw, EndCodeComesAtTheWidthTheDecoderReachedAfterTheLastCode) {
    // 254 distinct bytes: clear and 254 codes at 9 bits; reading the last code
    // makes entry 510, so with early change the end code takes 10 bits.
    std::string in;
    for (int i = 0; i < 254; ++i) in.push_back(static_cast<char>(i));
    std::string encoded = LzwEncode(in, 1);
    ASSERT_EQ(encoded.size(), 289u);
    EXPECT_EQ(ReadBits(encoded, 9 * 255, 10), 257);
}

TEST(Lzw, DamagedCodesStopWithWhatWasDecoded) {
    CodeWriter unknownCode;  // 300 is above the next free code 259
    for (int code : {256, 65, 66, 300, 67}) unknownCode.Put(code, 9);
    CodeWriter freeCodeFirst;  // the next free code with no previous string
    for (int code : {256, 65, 256, 258}) freeCodeFirst.Put(code, 9);
    std::string good = LzwEncode("hello hello hello", 1);
    const std::pair<std::string, std::string> cases[] = {
        {unknownCode.Bytes(), "AB"},
        {freeCodeFirst.Bytes(), "A"},
        {good.substr(0, 5), "hel"},  // ends inside the fifth code
        {std::string(1, '\x80'), ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(LzwDecode(in, 1), want);
}

TEST(Lzw, FullTableKeepsTwelveBitCodesAndTheCapHoldsABomb) {
    // Each code equal to the next free code spells one "A" more than the last,
    // until the table is full; then code 4095 repeats its 3839 bytes.
    CodeWriter w;
    w.Put(256, 9);
    w.Put('A', 9);
    for (int code = 258; code < 4096; ++code)
        w.Put(code, code >= 2047 ? 12 : code >= 1023 ? 11 : code >= 511 ? 10 : 9);
    for (int n = 0; n < 10; ++n) w.Put(4095, 12);
    w.Put(257, 12);
    size_t whole = 1 + (3839 * 3840 / 2 - 1) + 10 * 3839;
    EXPECT_EQ(LzwDecode(w.Bytes(), 1), std::string(whole, 'A'));
    EXPECT_EQ(LzwDecode(w.Bytes(), 1, 1000000), std::string(1000000, 'A'));
    EXPECT_EQ(LzwDecode(LzwEncode(Mixed(5000), 1), 1, 77), Mixed(5000).substr(0, 77));
}

TEST(Ascii85, EncodesGroupsAsTheStandardDoes) {
    // Expected texts from Python's base64.a85encode, plus the closing "~>".
    const std::pair<std::string, std::string> cases[] = {
        {"", "~>"},
        {std::string(4, '\0'), "z~>"},
        {std::string(1, '\0'), "!!~>"},
        {"Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q~>"},
        {Bytes({0, 0, 0, 0, 1}), "z!<~>"},
        {Bytes({255, 255, 255, 255}), "s8W-!~>"},
        {"ab", "@:B~>"},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(Ascii85Encode(in), want);
        EXPECT_EQ(Ascii85Decode(want), in);
    }
}

TEST(Ascii85, DecodeSkipsBlanksAndRejectsBadGroups) {
    const std::pair<std::string, std::string> cases[] = {
        {"9jqo^ Bl\tbD-\r\nBl", "Man is di"},
        {"zz", std::string(8, '\0')},
        {"9jqo^~>garbage", "Man "},
        {"9jqo^9", "Man "},  // a single leftover character is dropped
        {"9jqo^xyz~>", ""},  // x is outside "!".."u"
        {"9jq z o^~>", ""},  // z inside a group
        {"9jqo\f^~>", ""},   // form feed is not white space here
        {"uuuuu~>", ""},     // more than four bytes
        {"s8W-\"~>", ""},    // 2^32 exactly
        {"rr~>", std::string(1, '\xff')},
        {"s8~>", ""},  // completed with "u" it exceeds four bytes
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(Ascii85Decode(in), want) << in;
}

TEST(AsciiHex, DecodesPairsAndRejectsStrangers) {
    const std::pair<std::string, std::string> cases[] = {
        {"4>", "@"}, {"48 65\n6c\t6C6f\r>", "Hello"}, {"414", "A@"}, {"41>42", "A"}, {"4g>", ""}, {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(AsciiHexDecode(in), want) << in;
    EXPECT_EQ(AsciiHexEncode(Bytes({0x00, 0xff, 0xab})), "00FFAB>");
}

TEST(RunLength, RecordsFollowTheFilterLayout) {
    std::string longLiteral;
    for (int i = 0; i < 130; ++i) longLiteral.push_back(static_cast<char>(i));
    std::string literalWant = Bytes({127}) + longLiteral.substr(0, 128) + Bytes({1, 128, 129, 128});
    const std::pair<std::string, std::string> cases[] = {
        {"", Bytes({128})},
        {std::string(5, 'x'), Bytes({252, 'x', 128})},
        {Bytes({1, 2, 3}), Bytes({2, 1, 2, 3, 128})},
        {std::string(300, 'y'), Bytes({129, 'y', 129, 'y', 213, 'y', 128})},
        {Bytes({1, 2, 2, 2}), Bytes({0, 1, 254, 2, 128})},
        {longLiteral, literalWant},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(RunLengthEncode(in), want);
}

TEST(RunLength, DecodeStopsAtTheEndMarkerOrTheInput) {
    const std::pair<std::string, std::string> cases[] = {
        {Bytes({2, 'a', 'b', 'c', 128, 0, 'z'}), "abc"},
        {Bytes({4, 'a', 'b'}), "ab"},  // literal cut short
        {Bytes({0, 'a', 253}), "a"},   // repeat with no byte
        {Bytes({255, 'r'}), "rr"},
        {Bytes({129, 'r'}), std::string(128, 'r')},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(RunLengthDecode(in), want);
}

TEST(Predictors, PngRowsDecodeByTheirOwnFilterType) {
    // Columns 3, one 8-bit colour: rows of a type byte and 3 bytes; the values
    // are worked out by hand from the PNG filter definitions.
    std::string in = Bytes({
        0, 10,  30,  20,  // None
        4, 30,  5,   1,   // Paeth: picks up, then left, then upper-left
        3, 1,   2,   3,   // Average
        1, 200, 100, 0,   // Sub, wrapping modulo 256
        2, 100, 255, 1,   // Up
        7, 9,   8,   7,   // unknown type: copied
        2, 1,             // partial row: dropped
    });
    std::string want = Bytes({10, 30, 20, 40, 45, 31, 21, 35, 36, 200, 44, 44, 44, 43, 45, 9, 8, 7});
    EXPECT_EQ(ApplyPdfPredictor(in, 12, 3, 1, 8), want);
}

TEST(Predictors, PixelSizeAndRowLengthFollowTheParameters) {
    // Up over rows of 5 input bytes gives rows of 4.
    EXPECT_EQ(ApplyPdfPredictor(Bytes({2, 1, 2, 3, 4, 2, 1, 1, 1, 1}), 12, 4, 1, 8),
              Bytes({1, 2, 3, 4, 2, 3, 4, 5}));
    // With 3 colours Sub adds the byte three places back.
    EXPECT_EQ(ApplyPdfPredictor(Bytes({1, 1, 2, 3, 4, 5, 6}), 15, 2, 3, 8), Bytes({1, 2, 3, 5, 7, 9}));
    // 1-bit samples: 10 columns make 2-byte rows, Sub works on whole bytes.
    EXPECT_EQ(ApplyPdfPredictor(Bytes({1, 0x0f, 0x01}), 11, 10, 1, 1), Bytes({0x0f, 0x10}));
}

TEST(Predictors, TiffAddsTheSameComponentOfThePreviousPixel) {
    EXPECT_EQ(ApplyPdfPredictor(Bytes({1, 2, 3, 1, 1, 1, 2, 2, 2}), 2, 3, 3, 8),
              Bytes({1, 2, 3, 2, 3, 4, 4, 5, 6}));
    EXPECT_EQ(ApplyPdfPredictor(Bytes({0x00, 0xFF, 0x00, 0x02}), 2, 2, 1, 16),
              Bytes({0x00, 0xFF, 0x01, 0x01}));
    EXPECT_EQ(ApplyPdfPredictor(Bytes({0xFF, 0xFF, 0x00, 0x02}), 2, 2, 1, 16),
              Bytes({0xFF, 0xFF, 0x00, 0x01}));
    // Rows restart the sums; a partial last row is dropped.
    EXPECT_EQ(ApplyPdfPredictor(Bytes({5, 1, 5, 1, 9}), 2, 2, 1, 8), Bytes({5, 6, 5, 6}));
    // Sub-byte samples are left as they are.
    EXPECT_EQ(ApplyPdfPredictor(Bytes({5, 1, 5}), 2, 8, 1, 1), Bytes({5, 1, 5}));
}

TEST(Predictors, EncodersRoundTripThroughTheDecoder) {
    std::string image = Mixed(64 * 30);
    for (int predictor = 10; predictor <= 15; ++predictor) {
        // 16 columns of 4 colours at 8 bits.
        std::string packed = PngPredictorEncode(image, 64, 8, 4, predictor);
        EXPECT_EQ(static_cast<uint8_t>(packed[0]), predictor == 15 ? 1 : predictor - 10);
        EXPECT_TRUE(SameBytes(ApplyPdfPredictor(packed, predictor, 16, 4, 8), image)) << predictor;
    }
    // 16 bits: the encoder counts bytesPerPixel in 8-bit samples and doubles it.
    EXPECT_TRUE(SameBytes(ApplyPdfPredictor(PngPredictorEncode(image, 64, 16, 2, 11), 11, 16, 2, 16), image));
    for (int bits : {8, 16}) {
        std::string packed = TiffPredictorEncode(image, 64, bits, 4);
        EXPECT_TRUE(SameBytes(ApplyPdfPredictor(packed, 2, 64 * 8 / bits / 4, 4, bits), image)) << bits;
    }
    EXPECT_EQ(PngPredictorEncode("abc", 0, 8, 1, 10), "");
    EXPECT_EQ(PngPredictorEncode("abc", 4, 8, 1, 10), "");
}

TEST(Predictors, OddParametersNeverOverflowOrOverrun) {
    std::string data = Bytes({2, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const struct {
        int predictor, columns, colors, bits;
        std::string want;
    } cases[] = {
        // Predictors that mean "none".
        {1, 4, 1, 8, data},
        {0, 4, 1, 8, data},
        {-7, 4, 1, 8, data},
        {3, 4, 1, 8, data},
        {9, 4, 1, 8, data},
        // Rows longer than the data: no complete row.
        {12, 100, 1, 8, ""},
        {2, 100, 1, 8, ""},
        // In 32-bit arithmetic (2^30 + 1) x 8 bits wraps to 8: rows of one byte.
        {12, (1 << 30) + 1, 1, 8, ""},
        {12, INT_MAX, 32, 32, ""},
        // Absurd descriptions are not decoded.
        {12, INT_MAX, INT_MAX, INT_MAX, data},
        {12, 4, 33, 8, data},
        {12, 4, 1, 64, data},
        // Small values take their defaults: 1 column, 1 colour, 8 bits, so rows of
        // 2 bytes (Up, Up, Paeth, then two unknown types).
        {12, -5, -5, 0, Bytes({1, 4, 9, 7, 9})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyPdfPredictor(data, c.predictor, c.columns, c.colors, c.bits), c.want)
            << c.predictor << " " << c.columns << " " << c.colors << " " << c.bits;
    }
}

}  // namespace
}  // namespace zorva
