/*
 * Checks the text helpers in layers: byte strings, UTF-8 and UTF-16 conversion, code page
 * conversion and files with UTF-8 paths. Most tests run a table of inputs whose expected results
 * fix the edge cases, above all how many replacement characters a malformed sequence yields.
 * ToWide and ToNarrow wrap the code page functions in their two-step use: a first call with no
 * buffer asks for the size, and a second fills a buffer of exactly that size.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include "support/oracle.h"

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/codepage.h"
#include "foundation/unicode_text.h"
#include "foundation/utf8_files.h"

namespace zorva {
namespace {

using Parts = std::vector<std::string>;

TEST(ByteStrings, CopyTrimEndsWith) {
    // Positions count from 1, and a start below 1 is treated as 1 without shortening the count:
    // from -5, three bytes are still "abc".
    EXPECT_EQ(dstr::Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(dstr::Copy("abcdef", 6, 10), "f");
    EXPECT_EQ(dstr::Copy("abcdef", 7, 1), "");
    EXPECT_EQ(dstr::Copy("abcdef", 3, 2), "cd");
    EXPECT_EQ(dstr::Copy("abcdef", -5, 3), "abc");
    EXPECT_EQ(dstr::Copy("abcdef", 2, 0), "");
    // Adding the start to this count would overflow, so the count has to be limited to the bytes
    // that remain.
    EXPECT_EQ(dstr::Copy("abcdef", 2, INT64_MAX), "bcdef");

    // Bytes from 00 up to the space are trimmed at both ends, while 80 stays. Comparing as signed
    // char would make 80 negative and trim it too.
    EXPECT_EQ(dstr::Trim(std::string("\0 \t a b\x80\x20\x01", 10)), "a b\x80");
    EXPECT_EQ(dstr::Trim(" \r\n "), "");

    EXPECT_TRUE(dstr::EndsWith("abc", "bc"));
    EXPECT_TRUE(dstr::EndsWith("abc", ""));
    EXPECT_FALSE(dstr::EndsWith("bc", "abc"));
    EXPECT_FALSE(dstr::EndsWith("abc", "ab"));
}

TEST(ByteStrings, ReplaceAllAndSplit) {
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third is left over.
    EXPECT_EQ(dstr::ReplaceAll("aaa", "aa", "b"), "ba");
    // An empty pattern leaves the text alone instead of matching at every position.
    EXPECT_EQ(dstr::ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(dstr::ReplaceAll("a&b&", "&", "&amp;"), "a&amp;b&amp;");
    EXPECT_EQ(dstr::ReplaceAll("xax", "a", "aa"), "xaax");  // inserted text is not rescanned

    EXPECT_EQ(dstr::Split("a,,b", ",", false), (Parts{"a", "", "b"}));
    EXPECT_EQ(dstr::Split("a,,b", ",", true), (Parts{"a", "b"}));
    EXPECT_EQ(dstr::Split("a,", ",", false), (Parts{"a", ""}));
    EXPECT_EQ(dstr::Split("a,", ",", true), (Parts{"a"}));
    // The separator argument is a set of single characters, not one string to look for.
    EXPECT_EQ(dstr::Split("a;b,c", ";,", false), (Parts{"a", "b", "c"}));
    // Empty input gives no parts at all, even with empty parts kept, whereas "a," gives a trailing
    // empty one.
    EXPECT_EQ(dstr::Split("", ",", false), Parts{});
}

TEST(ByteStrings, CaseFoldsAsciiOnly) {
    EXPECT_TRUE(dstr::SameText("Hello", "hELLO"));
    // These bytes are the two cases of one letter in Latin-1, but only ASCII letters are folded.
    EXPECT_FALSE(dstr::SameText("\xC4", "\xE4"));
    EXPECT_FALSE(dstr::SameText("a", "ab"));
    EXPECT_EQ(AnsiUpperCase("abz\xE4[@"), "ABZ\xE4[@");
    // In ASCII, @ comes just before A and [ just after Z, so a range check that is off by one
    // would change them.
    EXPECT_EQ(AnsiLowerCase("ABZ\xC4[@"), "abz\xC4[@");
}

TEST(ByteStrings, PlainNumberText) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {3.0, "3"},  {1e15, "1000000000000000"}, {-0.5, "-0.5"},   {1.5, "1.5"},
        {-0.0, "0"}, {0.1234567, "0.123457"},    {2.0000001, "2"}, {-1e20, "-100000000000000000000"},
    };
    // Values are rounded to six decimals, then trailing zeros and a bare point are dropped:
    // 2.0000001 becomes 2.000000 and then "2". Negative zero loses its sign.
    for (const auto& c : cases) EXPECT_EQ(dstr::NSTrim(c.x), c.text) << c.x;
}

TEST(Unicode, LenientUtf8Decoding) {
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"A\xC3\xA9", u"A\u00E9"},
        {"\xC3\x28", u"\uFFFD("},
        {"\xED\xA0\x80", u"\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD"},
        {std::string("\xC0\x80", 2), u"\uFFFD"},  // overlong NUL
        {"\xC0\xAF", u"\uFFFD"},                  // overlong "/"
        {"\xE0\x80\xAF", u"\uFFFD"},
        {"\xF0\x80\x80\xAF", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"\xF8\x41", u"\uFFFDA"},
    };
    // An encoded surrogate such as ED A0 80 yields one mark for all three bytes, but the cut-off
    // E2 82 yields one for each byte. When a continuation byte is missing, the byte found there is
    // read again, so C3 28 keeps its parenthesis.
    for (const auto& c : cases) EXPECT_EQ(u16_from_utf8(c.bytes), c.units) << c.bytes;
}

TEST(Unicode, StrictUtf8Decoding) {
    struct Case {
        // Some literals are split in two because a hex escape takes in every hex digit after it;
        // the b would otherwise become part of \xFF.
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\xE0\x80\x80", u"\uFFFD\uFFFD"},
        {"\xE2\x82", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD"},
        {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xEF\xBB\xBFx", u"\uFEFFx"},  // a byte-order mark is kept
    };
    for (const auto& c : cases) {
        // The counts differ from the lenient decoder in both directions: E2 82 gives one mark here
        // and two there, ED A0 80 two here and one there. The two functions are not
        // interchangeable on malformed input.
        EXPECT_EQ(RptUtf8ToUtf16(c.bytes), c.units) << c.bytes;
        // Sanitising has to equal decoding and encoding again, so both share one expected value.
        EXPECT_EQ(RptUtf8Sanitize(c.bytes), utf8_from_u16(c.units)) << c.bytes;
    }
}

TEST(Unicode, Utf8EncodingNeverWritesSurrogates) {
    struct Case {
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xD800), u'A'},
         "\xEF\xBF\xBD"
         "A"},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // An unpaired surrogate becomes EF BF BD, the encoding of U+FFFD. A pair in the wrong order
    // counts as two unpaired units and gives two marks.
    for (const auto& c : cases) EXPECT_EQ(utf8_from_u16(c.units), c.bytes);
}

TEST(Unicode, SingleByteDecoding) {
    // Each byte becomes the code point of the same number, so 80 is U+0080 here but the euro sign
    // in WinAnsiDecode below.
    EXPECT_EQ(u16_from_bytes("\x41\x80\xFF"), u"A\u0080\u00FF");
    EXPECT_EQ(Utf8FromLatin1("\x41\x80\xFF"), "A\xC2\x80\xC3\xBF");
    EXPECT_EQ(Utf8FromLatin1("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(WinAnsiDecode("\x80\x81\x9F\xE9"), u"\u20AC\u0081\u0178\u00E9");
    // The table agrees with the platform converter wherever Windows-1252
    // assigns a character.
    for (int b = 0x80; b <= 0x9F; ++b) {
        const char byte = static_cast<char>(b);
        char16_t unit = 0;
        // A result other than 1 means the converter has no character for this byte; the table must
        // then give the byte's own number, as with 81.
        if (ZorvaMultiByteToWideChar(0, 0, &byte, 1, &unit, 1) == 1) {
            EXPECT_EQ(WinAnsiDecode(std::string(1, byte))[0], unit) << b;
        } else {
            EXPECT_EQ(WinAnsiDecode(std::string(1, byte))[0], b) << b;
        }
    }
}

std::u16string ToWide(uint32_t codePage, const std::string& bytes) {
    const int needed =
        ZorvaMultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // A failed size query returns 0, so failure shows up to the callers as an empty string.
    std::u16string out(static_cast<size_t>(needed), u'\0');
    if (needed > 0) {
        EXPECT_EQ(ZorvaMultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                           out.data(), needed),
                  needed);
    }
    return out;
}

TEST(CodePages, BytesToWide) {
    // Code page 0 behaves like Windows-1252 here, which has the euro sign at 80.
    EXPECT_EQ(ToWide(0, "\x80"), u"\u20AC");
    EXPECT_EQ(ToWide(1252, "caf\xE9"), u"caf\u00E9");
    EXPECT_EQ(ToWide(1251, "\xC0"), u"\u0410");
    EXPECT_EQ(ToWide(65001, "h\xC3\xA9"), u"h\u00E9");
    EXPECT_EQ(ToWide(1200, std::string("A\0B\0", 4)), u"AB");
    EXPECT_EQ(ToWide(65001, "\xC3"), u"");  // invalid input fails
    EXPECT_EQ(ToWide(12345, "abc"), u"");   // unknown code page fails, not read as 1252
    EXPECT_EQ(ToWide(65001, std::string(3000, 'x')), std::u16string(3000, u'x'));

    // A length of -1 means up to the terminating zero, which is not counted: the answer is 3, not
    // 4.
    EXPECT_EQ(ZorvaMultiByteToWideChar(65001, 0, "abc", -1, nullptr, 0), 3);
    EXPECT_EQ(ZorvaMultiByteToWideChar(65001, 0, nullptr, 3, nullptr, 0), 0);
    EXPECT_EQ(ZorvaMultiByteToWideChar(65001, 0, "", -1, nullptr, 0), 0);
    char16_t small[2] = {};
    // Three units do not fit into two, and the call reports 0 rather than a partial count.
    EXPECT_EQ(ZorvaMultiByteToWideChar(65001, 0, "abc", 3, small, 2), 0);
}

struct Narrow {
    std::string bytes;
    // Starts at a value the converter never reports, so a call that leaves the flag unwritten
    // differs from one that reports no replacement.
    int used = -1;
};

Narrow ToNarrow(uint32_t codePage, const std::u16string& text, const char* defaultChar = nullptr) {
    Narrow r;
    const int n = static_cast<int>(text.size());
    const int needed =
        ZorvaWideCharToMultiByte(codePage, 0, text.data(), n, nullptr, 0, defaultChar, &r.used);
    r.bytes.resize(static_cast<size_t>(needed));
    if (needed > 0) {
        EXPECT_EQ(ZorvaWideCharToMultiByte(codePage, 0, text.data(), n, r.bytes.data(), needed, defaultChar,
                                           &r.used),
                  needed);
    }
    return r;
}

TEST(CodePages, WideToBytes) {
    struct Case {
        uint32_t codePage;
        std::u16string text;
        const char* defaultChar;
        std::string bytes;
        int used;
    } cases[] = {
        {0, u"\u4E2D", nullptr, "?", 1},
        {0, u"a\u4E2Db", "#", "a#b", 1},
        {0, u"a\u4E2D", "", "a?", 1},
        {1252, u"\u20AC", nullptr, "\x80", 0},
        {65001, u"\u00E9\u20AC", nullptr, "\xC3\xA9\xE2\x82\xAC", 0},
        {65001, std::u16string{u'A', char16_t(0xD800)}, nullptr, "A\xEF\xBF\xBD", 1},
        {65001, std::u16string{char16_t(0xDC00), u'A'}, nullptr,
         "\xEF\xBF\xBD"
         "A",
         1},
        {1200, std::u16string{u'A', char16_t(0xD800)}, nullptr, std::string("A\0\xFD\xFF", 4), 1},
        {1251, u"\u0410", nullptr, "\xC0", 0},
        {12345, u"abc", nullptr, "", 0},  // unknown code page fails
    };
    // The flag is 1 when something was replaced, unpaired surrogates included. An empty default
    // character falls back to "?", and the Unicode code pages write U+FFFD, which is FD FF in code
    // page 1200.
    for (const auto& c : cases) {
        const Narrow r = ToNarrow(c.codePage, c.text, c.defaultChar);
        EXPECT_EQ(r.bytes, c.bytes) << c.codePage;
        EXPECT_EQ(r.used, c.used) << c.codePage;
    }
    // Longer than one work buffer, with replacements spread through it.
    std::u16string mixed;
    std::string expected;
    // Each round adds two units and two bytes: E9 exists in the code page and the second character
    // becomes "?". That makes 1200 of each.
    for (int i = 0; i < 600; ++i) mixed += u"\u00E9\u4E2D", expected += "\xE9?";
    EXPECT_EQ(ToNarrow(0, mixed).bytes, expected);

    char small[2];
    EXPECT_EQ(ZorvaWideCharToMultiByte(65001, 0, u"abc", -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(ZorvaWideCharToMultiByte(65001, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(ZorvaWideCharToMultiByte(65001, 0, nullptr, 3, nullptr, 0, nullptr, nullptr), 0);
}

TEST(Utf8Files, WriteReadAndExist) {
    testsupport::TempDir dir;
    // The name has a space and two accented letters in UTF-8, so a path taken in another encoding
    // would not match.
    const std::string path = dir.Path("zorva \xC3\xA9t\xC3\xA9.bin");
    const std::string data("a\0b\xFF", 4);
    ASSERT_TRUE(RptWriteFileUtf8Path(path, data));
    EXPECT_TRUE(RptFileExistsUtf8(path));
    // Filled beforehand to show that reading replaces the old content instead of appending to it.
    std::string back = "stale";
    ASSERT_TRUE(RptReadFileUtf8Path(path, back));
    EXPECT_EQ(back, data);

    // Writing nothing must still truncate the file, or the four earlier bytes would come back.
    ASSERT_TRUE(RptWriteFileUtf8Path(path, ""));
    ASSERT_TRUE(RptReadFileUtf8Path(path, back));
    EXPECT_EQ(back, "");
    std::filesystem::remove(path);

    EXPECT_FALSE(RptFileExistsUtf8(path));
    back = "stale";
    EXPECT_FALSE(RptReadFileUtf8Path(path, back));
    // A failed read empties the output, unlike ReadRegularFile, which leaves it as it was.
    EXPECT_EQ(back, "");
    const std::string folder = dir.Path(".");
    EXPECT_FALSE(RptReadFileUtf8Path(folder, back));  // a directory opens but cannot be read
    // Writing does not create missing parent folders; it reports failure.
    EXPECT_FALSE(RptWriteFileUtf8Path(dir.Path("no such dir/x"), "x"));
}

}  // namespace
}  // namespace zorva
