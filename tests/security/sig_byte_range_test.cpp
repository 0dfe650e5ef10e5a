// The signature placeholders of a finished file: the byte range written in
// place over its brackets, the covered bytes cut out around the /Contents
// digits, and the signature's digits written into them.

#include "security/sig_byte_range.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using zorva::ComputeSigByteRange;
using zorva::PatchSigContents;
using zorva::RawPosFrom;

constexpr size_t kPlaceholderBytes = 8192;

// A file as the writers leave it: the range placeholder, then a /Contents
// string of zero digits for an 8,192-byte signature.
std::string PlaceholderFile(const std::string& before = "") {
    return "%PDF-1.7\n" + before +
           "5 0 obj\n<</Type/Sig/Filter/Adobe.PPKLite/ByteRange [0 9999999999 9999999999 9999999999]"
           "/Contents <" +
           std::string(2 * kPlaceholderBytes, '0') + ">/M(D:20260101000000Z)>>\nendobj\ntrailer\n%%EOF\n";
}

TEST(SigByteRange, RangeIsWrittenInPlaceAroundTheDigits) {
    const std::string file = PlaceholderFile();
    const size_t L = file.find('<', file.find("/Contents"));
    const size_t G = file.find('>', L);
    const size_t N = file.size();

    const auto r = ComputeSigByteRange(file, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.byteRange[0], 0);
    // The gap is the string with its delimiters, as in files other tools sign.
    EXPECT_EQ(r.byteRange[1], int32_t(L));
    EXPECT_EQ(r.byteRange[2], int32_t(G + 1));
    EXPECT_EQ(r.byteRange[3], int32_t(N - G - 1));
    EXPECT_EQ(r.contentsStart, int32_t(L + 1));
    EXPECT_EQ(r.contentsEnd, int32_t(G + 1));
    EXPECT_EQ(r.fileSize, int32_t(N));

    // The numbers stand left-aligned after "[", blanks up to "]"; nothing
    // else moved.
    std::string range = "0 " + std::to_string(L) + " " + std::to_string(G + 1) + " " + std::to_string(N - G - 1);
    range.resize(34, ' ');
    std::string expected = file;
    expected.replace(file.find('[') + 1, 34, range);
    EXPECT_EQ(r.bytes, expected);
    EXPECT_EQ(r.signedData.size(), N - (G - L + 1));
    EXPECT_EQ(r.signedData, expected.substr(0, L) + expected.substr(G + 1)) << "neither delimiter is covered";
}

// The last part of a file alone, at its offset in the file: the range
// numbers count in the file, and the part gets the text the whole would.
TEST(SigByteRange, ThePartAfterABaseGetsTheRangeOfTheWholeFile) {
    const std::string base = "%PDF-1.7\n% a base that holds its own /ByteRange [0 1 2 3] /Contents <00>\n";
    const std::string whole = base + PlaceholderFile().substr(9);
    const size_t L = whole.find('<', whole.find("/Contents", base.size()));
    const size_t G = whole.find('>', L);
    const size_t N = whole.size();
    std::string part = whole.substr(base.size());
    const auto r = zorva::WriteSigByteRange(part, static_cast<int64_t>(base.size()), static_cast<int64_t>(N), 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.byteRange, (std::array<int32_t, 4>{0, int32_t(L), int32_t(G + 1), int32_t(N - G - 1)}));
    EXPECT_EQ(r.contentsStart, int32_t(L + 1));
    EXPECT_EQ(r.contentsEnd, int32_t(G + 1));
    EXPECT_EQ(r.fileSize, int32_t(N));
    EXPECT_TRUE(r.bytes.empty() && r.signedData.empty());
    const auto full = ComputeSigByteRange(whole, static_cast<int32_t>(base.size()) + 1);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(base + part, full.bytes);
    // A part whose length does not end the file at the size given.
    std::string shorter = whole.substr(base.size());
    EXPECT_FALSE(zorva::WriteSigByteRange(shorter, static_cast<int64_t>(base.size()), int64_t(N) + 1, 1).ok);
}

TEST(SigByteRange, PlaceholdersThatAreNotFound) {
    const std::string file = PlaceholderFile();
    const struct {
        const char* what;
        std::string bytes;
        int32_t start;
    } cases[] = {
        {"the only /ByteRange lies before the start", file, int32_t(file.find("/ByteRange")) + 2},
        {"/Contents before /ByteRange",
         "%PDF-1.7\n<</Contents <0000>/ByteRange [0 9999999999 9999999999 9999999999]>>\n", 1},
        {"brackets narrower than the range", "%PDF-1.7\n<</ByteRange [0 0 0 0]/Contents <" +
                                                 std::string(64, '0') + ">>>\n" + std::string(100, '%'),
         1},
        {"no closing >", "%PDF-1.7\n<</ByteRange [0 9999999999 9999999999 9999999999]/Contents <0000", 1},
        {"empty file", "", 1},
    };
    for (const auto& c : cases) {
        const auto r = ComputeSigByteRange(c.bytes, c.start);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.bytes.empty() && r.signedData.empty()) << c.what;
        EXPECT_EQ(r.fileSize, 0) << c.what;
    }
    // An update's search starts past the base: a base signature is skipped
    // and the update's own placeholder is found.
    const std::string base = PlaceholderFile();
    const std::string updated = base + PlaceholderFile().substr(9);
    const auto r = ComputeSigByteRange(updated, int32_t(base.size()) + 1);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.contentsStart, int32_t(base.size()));
    EXPECT_EQ(r.bytes.substr(0, base.size()), base);
}

TEST(SigByteRange, SignatureDigitsFillTheRoom) {
    const auto r = ComputeSigByteRange(PlaceholderFile(), 1);
    ASSERT_TRUE(r.ok);
    const size_t room = 2 * kPlaceholderBytes;

    const std::string full(kPlaceholderBytes, '\xAB');
    const std::string patched = PatchSigContents(r.bytes, r.contentsStart, r.contentsEnd, full);
    ASSERT_EQ(patched.size(), r.bytes.size());
    std::string digits;
    for (size_t i = 0; i < kPlaceholderBytes; ++i) digits += "ab";
    EXPECT_EQ(patched.substr(size_t(r.contentsStart), room), digits) << "exactly 8,192 bytes fill every digit";
    EXPECT_EQ(patched.substr(0, size_t(r.contentsStart)), r.bytes.substr(0, size_t(r.contentsStart)));
    EXPECT_EQ(patched.substr(size_t(r.contentsEnd) - 1), r.bytes.substr(size_t(r.contentsEnd) - 1));

    EXPECT_TRUE(PatchSigContents(r.bytes, r.contentsStart, r.contentsEnd, full + "x").empty())
        << "one byte more does not fit";
    EXPECT_EQ(PatchSigContents(r.bytes, r.contentsStart, r.contentsEnd, ""), r.bytes) << "no signature: all 0";

    const std::string small = PatchSigContents(r.bytes, r.contentsStart, r.contentsEnd, std::string("\x01\xF0", 2));
    EXPECT_EQ(small.substr(size_t(r.contentsStart), 6), "01f000") << "high nibble first, lower case, rest 0";
    EXPECT_TRUE(PatchSigContents(r.bytes, r.contentsStart, int32_t(r.bytes.size()) + 10, "").empty())
        << "a room past the end of the file";
}

TEST(SigByteRange, RawPosFrom) {
    const struct {
        const char* needle;
        const char* text;
        int32_t from;
        int32_t pos;
    } cases[] = {
        {"b", "abcb", 1, 2},  {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"b", "abcb", -3, 2},
        {"x", "abcb", 1, 0},  {"", "abc", 2, 2},   {"", "abc", 4, 4},   {"", "abc", 5, 0},
        {"cb", "abcb", 3, 3}, {"abcbz", "abcb", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RawPosFrom(c.needle, c.text, c.from), c.pos) << c.needle << " in " << c.text << " from " << c.from;
}

}  // namespace
