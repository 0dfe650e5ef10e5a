// Reading Type 1 containers and their private parts, on small programs
// built here so that each case shows one rule of the format.

#include "fonts/type1_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/type1_test_util.h"

using namespace zorva;
using type1test::Encrypt;
using type1test::Num;
using type1test::Op;
using type1test::Stored;

namespace {

// Checks the readers of Type 1 fonts against small inputs built in memory: splitting PFB and PFA
// containers, decryption, text scanning, and reading glyph programs, subroutines and widths.
// Segment frames data as PFB does, with byte 128, a type byte and a four-byte length, lowest byte
// first. Pfb and Pfa run a container reader and gather its outcome in a Parts, so that a test can
// compare the flag, the joined program and the three lengths together. The private-part tests
// write encrypted entries into a text and expect the parsers to give back the plain bytes.
std::string Segment(int type, const std::string& data) {
    std::string out{static_cast<char>(128), static_cast<char>(type)};
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((n >> shift) & 0xFF);
    return out + data;
}

// The lengths start at -1, a value no case expects, so a reader that returns without setting them
// is noticed. Refused PFB files must report 0 for all three.
struct Parts {
    bool ok = false;
    std::string program;
    int32_t l1 = -1, l2 = -1, l3 = -1;
};

Parts Pfb(const std::string& file) {
    Parts p;
    p.ok = ParsePFB(file, p.program, p.l1, p.l2, p.l3);
    return p;
}

Parts Pfa(const std::string& file) {
    Parts p;
    p.ok = ParsePFA(file, p.program, p.l1, p.l2, p.l3);
    return p;
}

// Begins with the "%" a PFA needs and ends in the line break after eexec, so whatever a test
// appends is the start of the encrypted part. Its size is therefore the expected l1.
const std::string kClear = "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\ncurrentfile eexec\n";

// Two hex digits make one byte, so a line of 64 zeros decodes to 32 zero bytes if it is taken as
// data. The line breaks add nothing to the decoded bytes.
std::string Zeros(int lines, int perLine) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += std::string(static_cast<size_t>(perLine), '0') + "\n";
    return out;
}

}  // namespace

TEST(Type1Containers, PfbSegmentsMakeTheThreeParts) {
    const std::string text = "%!FontType1 clear", binary = "\x01\x02\x03", trailer = "cleartomark";
    struct Case {
        const char* what;
        std::string file;
        bool ok;
        int32_t l1, l2, l3;
    } cases[] = {
        {"text, binary, text without end marker", Segment(1, text) + Segment(2, binary) + Segment(1, trailer),
         true, 17, 3, 11},
        {"with end marker and bytes after it",
         Segment(1, text) + Segment(2, binary) + Segment(1, trailer) + "\x80\x03junk", true, 17, 3, 11},
        {"several segments of a kind add up",
         Segment(1, "ab") + Segment(1, "cd") + Segment(2, binary) + Segment(2, "z"), true, 4, 4, 0},
        {"only text segments", Segment(1, text) + Segment(1, trailer), false, 0, 0, 0},
        {"second header of type 4", Segment(1, text) + Segment(4, binary), false, 0, 0, 0},
        {"segment longer than the file", Segment(1, text) + Segment(2, binary).substr(0, 7), false, 0, 0, 0},
        {"header cut short", Segment(1, text) + std::string("\x80\x02\x05", 3), false, 0, 0, 0},
        {"marker byte missing", Segment(1, text) + "\x7f\x02" + Segment(2, binary), false, 0, 0, 0},
        {"negative length", Segment(1, text) + std::string("\x80\x02\xff\xff\xff\xff", 6), false, 0, 0, 0},
        {"not a PFB", "%!PS", false, 0, 0, 0},
    };
    // Refused files run through the same checks as good ones: lengths of 0 make the size check
    // demand an empty program, so no part read before the error may remain. The cut segment, for
    // example, keeps its 6 header bytes but only 1 of the 3 data bytes announced.
    for (const Case& c : cases) {
        const Parts p = Pfb(c.file);
        EXPECT_EQ(p.ok, c.ok) << c.what;
        EXPECT_EQ(p.l1, c.l1) << c.what;
        EXPECT_EQ(p.l2, c.l2) << c.what;
        EXPECT_EQ(p.l3, c.l3) << c.what;
        EXPECT_EQ(p.program.size(), static_cast<size_t>(c.l1 + c.l2 + c.l3)) << c.what;
    }
    // Only the data is joined, without the 6-byte segment headers. A file that ends after its
    // binary segment is accepted as well.
    EXPECT_EQ(Pfb(Segment(1, text) + Segment(2, binary)).program, text + binary);
}

TEST(Type1Containers, PfaZerosBeforeCleartomarkBelongToTheTrailerOnlyWhenManyAreThere) {
    const std::string hex = "A1B2C3D4E5F6a7b8c9";
    const std::string decoded = "\xA1\xB2\xC3\xD4\xE5\xF6\xA7\xB8\xC9";
    {
        // 512 zeros are enough to count as the trailer. It is kept as text from the line break
        // before the zeros onward: 1 + 8 * 65 + 12 = 533 bytes, all in l3.
        const std::string trailer = "\n" + Zeros(8, 64) + "cleartomark\n";
        const Parts p = Pfa(kClear + hex + trailer);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.l1, static_cast<int32_t>(kClear.size()));
        EXPECT_EQ(p.program, kClear + decoded + trailer);
        EXPECT_EQ(p.l2, static_cast<int32_t>(decoded.size()));
        EXPECT_EQ(p.l3, static_cast<int32_t>(trailer.size()));
    }
    {
        // With only 64 zeros the digits are still encrypted data, so l2 becomes 9 + 32 = 41. The
        // break between the hex digits and the zeros vanishes in decoding, while the one before
        // cleartomark stays in the third part.
        const Parts p = Pfa(kClear + hex + "\n" + Zeros(1, 64) + "cleartomark\n");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.program, kClear + decoded + std::string(32, '\0') + "\ncleartomark\n");
        EXPECT_EQ(p.l2, static_cast<int32_t>(decoded.size() + 32));
    }
}

TEST(Type1Containers, PfaDataTakenAsHexOrAsBinary) {
    struct Case {
        const char* what;
        std::string data;
        std::string expected;
    } cases[] = {
        {"odd digit count drops the last digit", "ABC", "\xAB"},
        {"line breaks and other bytes between digits", "A\nB C\tD", "\xAB\xCD"},
        {"binary data stays as it is", "\x9F\x18\x2D\x3D\xCB\xC5\x8B", "\x9F\x18\x2D\x3D\xCB\xC5\x8B"},
        {"binary data beginning with hex digits", "AB\x01\x02zz", "AB\x01\x02zz"},
    };
    // The second part is cut out by l1 and l2, so these lengths are tested along with the bytes.
    // The line break before cleartomark must not be counted in l2, even for binary data. The last
    // case shows that two leading hex digits alone do not make the data hex.
    for (const Case& c : cases) {
        const Parts p = Pfa(kClear + c.data + "\ncleartomark\n");
        ASSERT_TRUE(p.ok) << c.what;
        EXPECT_EQ(p.program.substr(static_cast<size_t>(p.l1), static_cast<size_t>(p.l2)), c.expected)
            << c.what;
    }
    EXPECT_FALSE(Pfa("/FontName /X def currentfile eexec\nABCD").ok);  // no "%"
    // No eexec at all here; the next input has the word, but the text ends right behind it.
    EXPECT_FALSE(Pfa("%!PS-AdobeFont no encrypted part").ok);
    EXPECT_FALSE(Pfa("%!eexec").ok);
    EXPECT_FALSE(Pfa(kClear).ok);  // nothing after eexec
}

TEST(Type1Encryption, DecryptUndoesTheFormatsEncryptionAndDropsLeadingBytes) {
    const std::string plain = "abcd/Private 8 dict dup begin";
    // The four bytes "abcd" stand for the random lead-in that the format puts before the real
    // text; they are decrypted with the rest and then dropped.
    EXPECT_EQ(Type1Decrypt(Encrypt(plain, kEexecKey), kEexecKey, 4), plain.substr(4));
    EXPECT_EQ(Type1Decrypt(Encrypt(plain, kCharstringKey), kCharstringKey, 0), plain);
    // A negative count drops nothing but still decrypts. The meaning "not encrypted" that -1 has
    // for lenIV belongs to the charstring parsers, not to this function.
    EXPECT_EQ(Type1Decrypt(Encrypt(plain, kCharstringKey), kCharstringKey, -1), plain);
    // Three bytes are fewer than the four to drop, which gives an empty result.
    EXPECT_EQ(Type1Decrypt("abc", kEexecKey, 4), "");
    EXPECT_EQ(Type1Decrypt("", kEexecKey, 0), "");
}

TEST(Type1Text, FontNameEncodingAndScanners) {
    struct NameCase {
        const char* text;
        const char* name;
    } names[] = {
        {"/FontName /Helvetica-Bold def", "Helvetica-Bold"},
        {"/FontName (x) /Abc", "Abc"},
        {"/FontName /Last", "Last"},
        {"/FontName //", ""},
        {"/FontName nothing", ""},
        {"/FullName (A) readonly def", ""},
    };
    // The name starts after the next slash behind /FontName, even past other text such as (x), and
    // runs to a space or the end of the text. In "//" the second slash ends it at once, leaving it
    // empty.
    for (const NameCase& c : names) EXPECT_EQ(ExtractType1Name(c.text), c.name) << c.text;

    std::vector<std::string> enc;
    // Codes outside 0 to 255 are ignored, and so is a dup without a code. The list still comes out
    // with 256 entries.
    ParseT1Encoding("dup 300 /x put dup -1 /y put dup /z put", enc);
    ASSERT_EQ(enc.size(), 256u);
    for (const std::string& n : enc) EXPECT_TRUE(n.empty());
    // Code 65 is given twice and the later name wins.
    ParseT1Encoding("dup 65 /A put dup 65 /B put\ndup 66\n/C put dup 255 /ydieresis put", enc);
    EXPECT_EQ(enc[65], "B");
    EXPECT_EQ(enc[66], "");  // the line ends before the name
    EXPECT_EQ(enc[255], "ydieresis");

    // The list still holds "B" at 65 from the call before; expecting "A" below shows that old
    // entries do not leak into a new parse.
    ParseT1Encoding("/Encoding StandardEncoding def", enc);
    // At 39 and 96 the standard encoding has curly quotes, unlike ASCII, so a table made from
    // ASCII would fail here.
    EXPECT_EQ(enc[39], "quoteright");
    EXPECT_EQ(enc[96], "quoteleft");
    EXPECT_EQ(enc[65], "A");
    EXPECT_EQ(enc[127], "");
    // An explicit entry wins over the standard name for the same code, even when it comes first in
    // the text.
    ParseT1Encoding("dup 39 /quotesingle put /Encoding StandardEncoding def", enc);
    EXPECT_EQ(enc[39], "quotesingle");
    std::vector<std::string> shortList{"", "x"};
    // The list grows from 2 to 256 entries, and only empty places are filled, so "x" stays.
    FillStandardEncoding(shortList);
    EXPECT_EQ(shortList.size(), 256u);
    EXPECT_EQ(shortList[1], "x");
    EXPECT_EQ(shortList[0xE1], "AE");

    // Positions count from 1, which leaves 0 free to mean not found; an empty search text is also
    // not found.
    EXPECT_EQ(pos1("b", "abcb"), 2u);
    EXPECT_EQ(pos1("", "abc"), 0u);
    EXPECT_EQ(posFrom("b", "abcb", 3), 4u);
    // A start below 1 searches from the beginning, and one past the end finds nothing.
    EXPECT_EQ(posFrom("b", "abcb", -5), 2u);
    EXPECT_EQ(posFrom("b", "abcb", 9), 0u);
    struct IntCase {
        const char* text;
        int32_t value;
    } ints[] = {{" +42\t", 42}, {"-7", -7}, {"", 99}, {"-", 99}, {"4x", 99}, {"2147483648", 99}, {"0", 0}};
    // Blanks around the number and a sign are accepted. A lone sign, trailing letters or a value
    // one above the largest int32_t give the default, 99.
    for (const IntCase& c : ints) EXPECT_EQ(strToIntDef(c.text, 99), c.value) << c.text;
}

TEST(Type1Private, CharStringsSubrsAndWidths) {
    const std::string a = Op({0, 500}, 13) + Op({}, 14);  // 0 500 hsbw endchar
    const std::string b = Op({10, 20, 600, 0}, 12, 7);    // sbw: no width read
    const std::string c = Op({5, 250}, 13) + Op({}, 14);
    // Each stored form is 4 bytes longer than its charstring, and the counts written into the text
    // below must be these longer sizes: a has 5 bytes, so its entry says 9.
    const std::string storedA = Stored(a), storedB = Stored(b), storedC = Stored(c);
    // Encrypted bytes can look like any token, so a parser has to step over them by the count in
    // front. The text mixes both spellings of the read token, RD and -|, and leaves subroutines 2
    // to 4 undefined.
    const std::string text =
        "/Subrs 6 array\n"
        "dup 0 " +
        std::to_string(Stored("s0").size()) + " RD " + Stored("s0") +
        " NP\n"
        "dup 1 " +
        std::to_string(Stored("s1").size()) + " -| " + Stored("s1") +
        " |\n"
        "dup 5 " +
        std::to_string(Stored("s5").size()) + " RD " + Stored("s5") +
        " NP\n"
        "ND\n2 index /CharStrings 4 dict dup begin\n"
        "/A " +
        std::to_string(storedA.size()) + " RD " + storedA +
        " ND\n"
        "/skipped " +
        std::to_string(storedB.size()) + " RDX " + storedB +
        " ND\n"
        "/B " +
        std::to_string(storedB.size()) + " -| " + storedB +
        " |-\n"
        "/C " +
        std::to_string(storedC.size()) + " RD " + storedC +
        " ND\n"
        "end\nend\n";
    std::vector<std::string> names, charStrings;
    ASSERT_TRUE(ParseT1CharStrings(text, 4, names, charStrings));
    // The entry with the token RDX is skipped; scanning goes on with B.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(charStrings, (std::vector<std::string>{a, b, c}));

    const std::vector<std::string> subrs = ParseT1Subrs(text, 4);
    // The size comes from "6 array", and undefined numbers stay as empty strings, so that an index
    // still matches its subroutine number.
    EXPECT_EQ(subrs, (std::vector<std::string>{"s0", "s1", "", "", "", "s5"}));

    std::vector<int32_t> widths;
    // B is a valid charstring but sets its width with sbw, which is not read. Its name is left out
    // too, which keeps names and widths in step.
    ASSERT_TRUE(ParseT1CharWidths(text, 4, names, widths));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(widths, (std::vector<int32_t>{500, 250}));

    // lenIV -1: charstrings stored without encryption.
    const std::string plain = "/lenIV -1 def /CharStrings 1 dict dup begin\n/A " + std::to_string(a.size()) +
                              " RD " + a + " ND\nend";
    // ReadLenIV finds -1 in the text and hands it on, so the bytes after RD are taken unchanged.
    ASSERT_TRUE(ParseT1CharStrings(plain, ReadLenIV(plain), names, charStrings));
    EXPECT_EQ(charStrings, (std::vector<std::string>{a}));

    EXPECT_FALSE(ParseT1CharStrings("/Private dict", 4, names, charStrings));
    // The names held "A" from the previous call; a failed parse must clear them.
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(ParseT1Subrs("/CharStrings 1 dict", 4).empty());
    // A byte count past the end stops the scan with what was read before.
    ASSERT_TRUE(ParseT1CharStrings(text.substr(0, text.find("/C ")) + "/C 999 RD xx", 4, names, charStrings));
    // These are A and B; the entry with RDX does not count.
    EXPECT_EQ(names.size(), 2u);
}

TEST(Type1Private, CharstringWidthAndLenIV) {
    int32_t width = 0;
    // 0x8B is 139 - 139 = 0, the side bearing. 0xF8 0x88 is (248 - 247) * 256 + 136 + 108 = 500,
    // the width, and 0x0D is hsbw.
    EXPECT_TRUE(CharstringWidth(std::string("\x8B\xF8\x88\x0D", 4), width));
    EXPECT_EQ(width, 500);
    // -2000 lies beyond the two-byte range, which ends at -1131, so this covers the five-byte form
    // with its sign.
    EXPECT_TRUE(CharstringWidth(Op({-30, -2000}, 13), width));
    EXPECT_EQ(width, -2000);
    EXPECT_FALSE(CharstringWidth(Op({0, 0, 500, 0}, 12, 7), width));
    // hsbw needs two numbers, side bearing and width; here one is missing. Below, first the
    // operator is absent, then a number breaks off: one byte short in the two-byte form, two short
    // in the five-byte form.
    EXPECT_FALSE(CharstringWidth(Op({500}, 13), width));
    EXPECT_FALSE(CharstringWidth(Num(5) + Num(700), width));
    EXPECT_FALSE(CharstringWidth(std::string("\x8B\xF8", 2), width));
    EXPECT_FALSE(CharstringWidth(std::string("\x8B\xFF\x00\x00", 4), width));

    struct LenIVCase {
        const char* text;
        int32_t value;
    } cases[] = {
        {"/lenIV -1 def", -1}, {"/lenIVx def", 4},  {"/lenIV x def", 4},
        {"/lenIV 0 def", 0},   {"/lenIV 2 def", 2}, {"no key", 4},
    };
    // 4 is the default when the key is absent, is only the start of a longer name, or has no
    // number after it. An explicit 0 or -1 must come through and not be taken for a missing value.
    for (const LenIVCase& c : cases) EXPECT_EQ(ReadLenIV(c.text), c.value) << c.text;
}
