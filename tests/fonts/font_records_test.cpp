// Public font records handed out by the font enumeration, and the fnt*
// queries over them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fonts/freetype_oracle.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

const std::string kTtf = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";

struct Enumerated {
    const ZorvaFntPub* record;
    int32_t kind;
    std::string name, name2;
    int32_t embedded, zero1, zero2;
};

int32_t Collect(void* data, const ZorvaFntPub* font, int32_t kind, const char* name, const char* name2,
                int32_t embedded, int32_t zero1, int32_t zero2) {
    static_cast<std::vector<Enumerated>*>(data)->push_back({font, kind, name, name2, embedded, zero1, zero2});
    return 0;
}

class FontRecords : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kTtf) || !fs::exists(kPfb)) GTEST_SKIP() << "missing " << kTtf << " or " << kPfb;
        pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfSetFontA(pdf, "Courier", 0, 0, 0), 0);  // never given a size
        ASSERT_GT(pdfSetFontA(pdf, "Times-Roman", 0, 0, 10), 0);
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica-BoldOblique", 0, 0, 10), 0);
        ASSERT_GT(pdfLoadFontExA(pdf, kTtf.c_str(), 20), 0);
        ASSERT_GT(pdfLoadFontExA(pdf, kPfb.c_str(), 12), 0);
        ASSERT_EQ(pdfEnumDocFonts(pdf, &fonts, Collect), 5);
        ASSERT_EQ(fonts.size(), 5u);
    }
    void TearDown() override {
        if (pdf) pdfDeletePDF(pdf);
    }
    const ZorvaFntPub& Record(size_t i) { return *fonts[i].record; }
    void* pdf = nullptr;
    std::vector<Enumerated> fonts;
};

}  // namespace

TEST_F(FontRecords, EnumerationHandsOutOneRecordPerFont) {
    const struct {
        const char* name;
        int32_t kind, embedded;
        uint8_t isTrueType;
        uint32_t style;
        double size;
    } expected[] = {
        {"Courier", 2, 0, 0, 0, 0},
        {"Times-Roman", 2, 0, 0, 0, 10},
        {"Helvetica-BoldOblique", 2, 0, 0, 3, 10},
        {"LiberationSans", 1, -1, 1, 0, 20},
        {"NimbusSans-Regular", 2, 0, 0, 0, 12},
    };
    for (size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const Enumerated& e = fonts[i];
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(e.name2, expected[i].name);
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.embedded, expected[i].embedded);
        EXPECT_EQ(e.zero1 | e.zero2, 0);
        EXPECT_EQ(Record(i).magic, ZORVA_FNTPUB_MAGIC);
        EXPECT_EQ(std::memcmp(&Record(i).magic, "FNTP", 4), 0);
        EXPECT_STREQ(Record(i).fontName, expected[i].name);
        EXPECT_EQ(Record(i).isTrueType, expected[i].isTrueType);
        EXPECT_EQ(Record(i).hasTTProgram, expected[i].isTrueType);
        EXPECT_EQ(Record(i).style, expected[i].style);
        EXPECT_EQ(Record(i).fontSize, expected[i].size);
        EXPECT_EQ(Record(i).isCID, 0);
    }
    // Standard fonts carry their standard widths (Courier 600 throughout,
    // Times-Roman A 722); a Type 1 program its own (A 667, as FreeType
    // reads the program).
    const ZorvaFntPub& courier = Record(0);
    EXPECT_STREQ(courier.family, "Courier");
    EXPECT_EQ(courier.unitsPerEm, 1000);
    EXPECT_EQ(courier.ascent, 718);
    EXPECT_EQ(courier.descent, -207);
    EXPECT_EQ(courier.capHeight, 662);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(courier.widths[c], 600);
    EXPECT_EQ(Record(1).widths[65], 722);
    {
        testsupport::FtFace type1(testsupport::ReadFile(kPfb));
        ASSERT_TRUE(type1);
        FT_Select_Charmap(type1.get(), FT_ENCODING_UNICODE);
        EXPECT_EQ(Record(4).widths[65], type1.Advance(FT_Get_Char_Index(type1.get(), 'A')));
    }

    // A program font: names, units and advances as FreeType reads them.
    testsupport::FtFace face(testsupport::ReadFile(kTtf));
    ASSERT_TRUE(face);
    const ZorvaFntPub& sans = Record(3);
    EXPECT_STREQ(sans.family, face->family_name);
    EXPECT_EQ(sans.unitsPerEm, face->units_per_EM);
    for (int c : {32, 65, 0xE9})
        EXPECT_EQ(sans.widths[c], face.Advance(FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(c)))) << c;
    EXPECT_EQ(sans.widths[1], face.Advance(0));  // unmapped codes take the advance of glyph 0

    // Without a callback only the count comes back; the records stay.
    EXPECT_EQ(pdfEnumDocFonts(pdf, nullptr, nullptr), 5);
    EXPECT_STREQ(Record(0).fontName, "Courier");
}

TEST_F(FontRecords, NamesStyleAndRecords) {
    char family[128];
    std::memset(family, 'x', sizeof family);
    int32_t style = 0;
    EXPECT_EQ(fntBuildFamilyNameAndStyle(&Record(3), family, &style), 0);
    EXPECT_STREQ(family, "LiberationSans");  // the font name, not the family
    EXPECT_EQ(style, 0x500 + (400 << 20));
    EXPECT_EQ(fntBuildFamilyNameAndStyle(&Record(2), nullptr, &style), 0);
    EXPECT_EQ(style, 1 + 0x500 + (700 << 20));

    ZorvaFntFontRecord font;
    ASSERT_EQ(fntGetFont(&Record(3), &font), -1);
    EXPECT_FLOAT_EQ(font.ascent, Record(3).ascent * 1000.0f / Record(3).unitsPerEm);
    EXPECT_FLOAT_EQ(font.descent, Record(3).descent * 1000.0f / Record(3).unitsPerEm);
    EXPECT_EQ(font.fontName, Record(3).fontName);
    EXPECT_EQ(font.fontName2, Record(3).fontName);
    EXPECT_EQ(font.family, Record(3).family);
    EXPECT_EQ(font.fontType, 1);
    EXPECT_EQ(font.value, 255);
    EXPECT_EQ(font.spaceWidth, Record(3).widths[32]);
    ASSERT_EQ(fntGetFont(&Record(2), &font), -1);
    EXPECT_EQ(font.fontType, 3);
    EXPECT_EQ(font.italicAngle, -12.0f);

    ZorvaFontInfoEx info;
    std::memset(&info, 0xAB, sizeof info);
    info.structSize = 431;
    ZorvaFontInfoEx before = info;
    EXPECT_EQ(fntGetFontInfo(&Record(0), &info), 0);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    info.structSize = 432;
    ASSERT_EQ(fntGetFontInfo(&Record(0), &info), -1);
    EXPECT_STREQ(info.baseFont, "Courier");
    EXPECT_EQ(info.baseFont2, info.baseFont);
    EXPECT_STREQ(info.familyName, "Courier");
    EXPECT_EQ(info.nine, 9);
    EXPECT_EQ(info.fontKind, 3);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.filePath, nullptr);

    ZorvaFntPub bad = Record(0);
    bad.magic = 0;
    EXPECT_EQ(fntGetFont(&bad, &font), 0);
    EXPECT_EQ(fntGetFontInfo(&bad, &info), 0);
    EXPECT_EQ(fntGetFontInfo(nullptr, &info), 0);
    EXPECT_EQ(fntGetSpaceWidth(&bad, 10), 0);
    bad = Record(0);
    bad.unitsPerEm = 0;
    EXPECT_EQ(fntGetFont(&bad, &font), 0);
}

TEST_F(FontRecords, WidthsOfText) {
    const ZorvaFntPub& courier = Record(0);  // fontSize 0 counts as 1
    const uint8_t text[] = {'a', ' ', 'b'};
    EXPECT_DOUBLE_EQ(fntGetTextWidth(&courier, text, 3, 0, 0, 0), (600 + 600 + 600) / 1000.0);
    EXPECT_DOUBLE_EQ(fntGetTextWidth(&courier, text, 3, 1, 2, 0), 1.8 + 2 + 3);
    EXPECT_DOUBLE_EQ(fntGetTextWidth(&courier, text, 3, 1, 2, 50), (1.8 + 2 + 3) / 2);
    // Times-Roman: a 444, space 250, b 500.
    EXPECT_DOUBLE_EQ(fntGetTextWidth(&Record(1), text, 3, 0, 0, 100), (444 + 250 + 500) / 1000.0 * 10);
    EXPECT_EQ(fntGetTextWidth(&courier, nullptr, 3, 0, 0, 0), 0);
    EXPECT_DOUBLE_EQ(fntGetSpaceWidth(&courier, 10), 6);

    double width = -1;
    uint16_t unicode = 0;
    int32_t characters = -1, decoded = 1;
    EXPECT_EQ(
        fntTranslateRawCode(&Record(1), text + 1, 2, &width, &unicode, &characters, &decoded, 1, 2, 200), 1);
    EXPECT_DOUBLE_EQ(width, 2 * (250 / 1000.0 * 10 + 1 + 2));
    EXPECT_EQ(unicode, 32);
    EXPECT_EQ(characters, 1);
    EXPECT_EQ(decoded, -1);
    EXPECT_EQ(fntTranslateRawCode(&Record(1), text, 0, &width, &unicode, &characters, &decoded, 0, 0, 0), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(characters, 0);
    EXPECT_EQ(fntTranslateRawCode(&Record(1), text, 3, nullptr, &unicode, &characters, &decoded, 0, 0, 0), 1);

    // A CID record: 2-byte codes, UCS2 codes are their own Unicode values.
    ZorvaFntPub cid = Record(0);
    cid.isCID = 1;
    cid.ucs2 = 1;
    cid.fontSize = 10;
    characters = decoded = 7;
    EXPECT_EQ(fntTranslateRawCode(&cid, text, 1, &width, &unicode, &characters, &decoded, 0, 0, 0), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(characters, 0);
    const uint8_t codes[] = {0x04, 0x1F, 0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44};
    EXPECT_EQ(fntTranslateRawCode(&cid, codes, 2, &width, &unicode, &characters, &decoded, 1, 0, 0), 2);
    EXPECT_EQ(unicode, 0x041F);
    EXPECT_DOUBLE_EQ(width, 10 * 1.0 + 1);  // the default width of a CID: a whole em
    EXPECT_EQ(decoded, -1);

    uint16_t out[8] = {};
    EXPECT_EQ(fntTranslateString2(&cid, codes, 10, out, 3), 5);
    EXPECT_EQ(out[0], 0x041F);
    EXPECT_EQ(out[2], 0x0042);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(fntTranslateString2(&Record(0), text, 3, out, 8), 3);
    EXPECT_EQ(out[1], ' ');
    EXPECT_EQ(fntTranslateString2(&Record(0), text, 3, out, 0), 0);
}

TEST_F(FontRecords, TranslateStringCopiesTheUnitsOfATextRecord) {
    const char16_t first[] = u"Hel", second[] = u"lo";
    alignas(8) unsigned char items[3][24] = {};
    const void* pointers[] = {first, nullptr, second};
    const int32_t counts[] = {3, 5, 2};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(items[i] + 8, &pointers[i], sizeof(void*));
        std::memcpy(items[i] + 16, &counts[i], 4);
    }
    alignas(8) unsigned char record[256] = {};
    const void* array = items;
    const int32_t count = 3;
    std::memcpy(record + 232, &array, sizeof array);
    std::memcpy(record + 240, &count, 4);
    uint16_t out[16];
    EXPECT_EQ(fntTranslateString(record, out, 16), 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"Hello");
    EXPECT_EQ(fntTranslateString(record, out, 4), 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(fntTranslateString(record, out, 0), 0);
    EXPECT_EQ(fntTranslateString(nullptr, out, 4), 0);
}

TEST_F(FontRecords, ReplacementRewritesTheRecordInPlace) {
    const ZorvaFntPub* sans = fonts[3].record;
    const int32_t handle = pdfReplaceFontA(pdf, sans, "Helvetica");
    EXPECT_EQ(handle, 4);
    EXPECT_STREQ(sans->fontName, "Helvetica");
    EXPECT_EQ(sans->isTrueType, 0);
    EXPECT_EQ(sans->widths[65], 667);  // Helvetica's A
    ZorvaFontInfoEx info{};
    info.structSize = 432;
    ASSERT_EQ(pdfGetFontInfoEx(pdf, handle, &info), -1);
    EXPECT_EQ(info.fontKind, 3);
    EXPECT_STREQ(info.baseFont, "Helvetica");

    // A host font by family name: the entry takes its program.
    if (fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        EXPECT_EQ(pdfReplaceFontA(pdf, fonts[4].record, "DejaVu Sans"), 5);
        EXPECT_STREQ(fonts[4].record->fontName, "DejaVuSans");
        EXPECT_EQ(fonts[4].record->hasTTProgram, 1);
        EXPECT_STREQ(fonts[4].record->family, "DejaVu Sans");
    }

    EXPECT_EQ(pdfReplaceFontExA(pdf, fonts[0].record, "fonts/Times-Bold.ttf"), 1);
    EXPECT_STREQ(fonts[0].record->fontName, "Times-Bold");
    EXPECT_EQ(pdfReplaceFontExA(pdf, fonts[0].record, "fonts/.ttf"), 0);
    EXPECT_EQ(pdfReplaceFontA(pdf, fonts[0].record, ""), 0);
    ZorvaFntPub copy = *fonts[0].record;
    EXPECT_EQ(pdfReplaceFontA(pdf, &copy, "Helvetica"), 0);
    EXPECT_EQ(pdfReplaceFontA(pdf, nullptr, "Helvetica"), 0);
}

// A record from before the document was started anew names no font of the
// new one, even once the new document has fonts of its own.
TEST_F(FontRecords, RecordsOfAnEarlierDocumentAreRefused) {
    const ZorvaFntPub* old = fonts[1].record;
    ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GT(pdfSetFontA(pdf, "Courier", 0, 0, 10), 0);
    ASSERT_GT(pdfSetFontA(pdf, "Times-Roman", 0, 0, 10), 0);
    EXPECT_EQ(pdfReplaceFontA(pdf, old, "Helvetica"), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "ReplaceFont: Invalid font record!");
    // After a new enumeration the records name the new document's fonts.
    std::vector<Enumerated> again;
    ASSERT_EQ(pdfEnumDocFonts(pdf, &again, Collect), 2);
    EXPECT_EQ(pdfReplaceFontA(pdf, again[1].record, "Helvetica"), 2);
}

TEST(FontProgramQueries, RequiredOutputsAndEmptyPrograms) {
    int32_t points = 5, contours = 5, upem = 5, advance = 5, box[4] = {5, 5, 5, 5};
    EXPECT_EQ(fntGlyfOutline("x", 1, 0, 10, 10, nullptr, nullptr, nullptr, &points, &contours, &upem,
                             &advance, &box[0], &box[1], &box[2], nullptr),
              0);
    EXPECT_EQ(points, 5);  // nothing written when an output is missing
    EXPECT_EQ(fntGlyfOutline(nullptr, 0, 0, 10, 10, nullptr, nullptr, nullptr, &points, &contours, &upem,
                             &advance, &box[0], &box[1], &box[2], &box[3]),
              0);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(upem, 1000);
    EXPECT_EQ(fntCmapGID(nullptr, 10, 65), 0);
    EXPECT_EQ(fntCmapGID("abc", 3, 0x10000), 0);
}

// Outlines and lookups of a real program through the exports; the glyph id
// is FreeType's.
TEST(FontProgramQueries, OutlineAndLookupOfARealProgram) {
    const std::string program =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    if (program.empty()) GTEST_SKIP() << "Liberation Sans missing";
    testsupport::FtFace face(program);
    ASSERT_TRUE(face);
    const int32_t gid = fntCmapGID(program.data(), static_cast<uint32_t>(program.size()), 'O');
    EXPECT_EQ(gid, static_cast<int32_t>(FT_Get_Char_Index(face.get(), 'O')));
    int32_t points = 0, contours = 0, upem = 0, advance = 0, box[4] = {};
    std::vector<float> xs(400), ys(400);
    std::vector<int32_t> ends(8);
    ASSERT_EQ(fntGlyfOutline(program.data(), static_cast<uint32_t>(program.size()), gid, 400, 8, xs.data(),
                             ys.data(), ends.data(), &points, &contours, &upem, &advance, &box[0], &box[1],
                             &box[2], &box[3]),
              -1);
    EXPECT_EQ(contours, 2);  // the outer and inner ring of the O
    EXPECT_EQ(ends[1], points - 1);
    EXPECT_EQ(upem, 2048);
    EXPECT_EQ(advance, face.Advance(static_cast<FT_UInt>(gid)));
    // Ten points at most: the later contour is visited but gets none.
    ASSERT_EQ(fntGlyfOutline(program.data(), static_cast<uint32_t>(program.size()), gid, 10, 8, xs.data(),
                             ys.data(), ends.data(), &points, &contours, &upem, &advance, &box[0], &box[1],
                             &box[2], &box[3]),
              -1);
    EXPECT_EQ(points, 10);
    EXPECT_EQ(contours, 2);
    EXPECT_EQ(ends[0], 9);
    EXPECT_EQ(ends[1], 9);
}

namespace {

// The advances of text in a program as FreeType reads them, summed in
// 1/1000 em; each advance truncated first when `truncated` (as the width
// arrays of CID fonts are written).
double FreeTypeWidth1000(const std::string& path, std::u16string_view text, bool truncated) {
    testsupport::FtFace face(testsupport::ReadFile(path));
    EXPECT_TRUE(face) << path;
    if (!face) return -1;
    // Type 1 programs: the charmap FreeType synthesises from glyph names.
    FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);
    double sum = 0;
    for (char16_t u : text) {
        const double advance =
            static_cast<double>(face.Advance(FT_Get_Char_Index(face.get(), u))) * 1000.0 / face->units_per_EM;
        sum += truncated ? std::floor(advance) : advance;
    }
    return sum;
}

int32_t CollectRecords(void* data, const ZorvaFntPub* font, int32_t, const char*, const char*, int32_t,
                       int32_t, int32_t) {
    static_cast<std::vector<const ZorvaFntPub*>*>(data)->push_back(font);
    return 0;
}

}  // namespace

// Every kind of font is measured with its own widths, by the document and
// by its public record alike. Expected widths come from the standard
// metrics or from FreeType reading the same program.
TEST(FontMeasurement, EveryKindIsMeasuredWithItsOwnWidths) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    const std::string pfb = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
    const std::string ipa = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    for (const std::string& f : {kTtf, dejavu, otf, pfb, ipa})
        if (!fs::exists(f)) GTEST_SKIP() << "missing " << f;
    struct Case {
        const char* what;
        std::function<int32_t(void*)> select;
        const char* text;           // the bytes measured
        std::u16string characters;  // what they show
        double expected1000;        // width at 1 point, in 1/1000 em
    };
    const Case cases[] = {
        // The standard metrics: H 722, e 556, l 222, l 222, o 556.
        {"Helvetica", [](void* pdf) { return pdfSetFontA(pdf, "Helvetica", 0, 0, 12); }, "Hello", u"Hello",
         2278},
        // Times-Roman: W 944, a 444, v 500, e 444, space 250, s 389.
        {"Times-Roman", [](void* pdf) { return pdfSetFontA(pdf, "Times-Roman", 0, 0, 12); }, "Wave s",
         u"Wave s", 944 + 444 + 500 + 444 + 250 + 389},
        {"TrueType", [&](void* pdf) { return pdfLoadFontExA(pdf, kTtf.c_str(), 12); }, "Hello World",
         u"Hello World", FreeTypeWidth1000(kTtf, u"Hello World", false)},
        // 0x80 is the euro sign in Windows-1252, as text output shows it.
        {"TrueType, byte 0x80", [&](void* pdf) { return pdfLoadFontExA(pdf, dejavu.c_str(), 12); }, "1\x80",
         u"1\u20AC", FreeTypeWidth1000(dejavu, u"1\u20AC", false)},
        {"OpenType with CFF outlines", [&](void* pdf) { return pdfLoadFontExA(pdf, otf.c_str(), 12); },
         "Jumpy fox", u"Jumpy fox", FreeTypeWidth1000(otf, u"Jumpy fox", false)},
        {"Type 1", [&](void* pdf) { return pdfLoadFontExA(pdf, pfb.c_str(), 12); }, "Wide MW il",
         u"Wide MW il", FreeTypeWidth1000(pfb, u"Wide MW il", false)},
        // UCS2 codes: U+65E5 U+672C, full-width ideographs.
        {"CID-keyed",
         [](void* pdf) {
             const int32_t cmap = pdfLoadCMap(pdf, "UniJIS-UCS2-H");
             return cmap > 0 ? pdfSetCIDFontA(pdf, cmap, "IPAGothic", 0, 1, 12) : 0;
         },
         "\x65\xE5\x67\x2C", u"\u65E5\u672C", FreeTypeWidth1000(ipa, u"\u65E5\u672C", true)},
    };
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.select(pdf), 0);
        const double expected = c.expected1000 * 12 / 1000;
        EXPECT_NEAR(pdfGetTextWidthA(pdf, c.text), expected, 1e-9);
        EXPECT_NEAR(pdfGetTextWidthW(pdf, reinterpret_cast<const uint16_t*>(c.characters.c_str())), expected,
                    1e-9);
        std::vector<const ZorvaFntPub*> records;
        pdfEnumDocFonts(pdf, &records, CollectRecords);
        ASSERT_FALSE(records.empty());
        // The record measures at its own size (1 when it has none).
        const std::string bytes = c.text;
        const double size = records.back()->fontSize > 0 ? records.back()->fontSize : 1;
        EXPECT_NEAR(fntGetTextWidth(records.back(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                    static_cast<uint32_t>(bytes.size()), 0, 0, 0),
                    c.expected1000 * size / 1000, 1e-9);
    }
    pdfDeletePDF(pdf);
}

// Wrapping measures Type 1 text with the program's widths: each text is
// given just less, then just more, than its width on one line as FreeType
// reads the program, and breaks exactly in the first case.
TEST(FontMeasurement, Type1TextWrapsWhereItsWidthsSay) {
    const std::string pfb = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
    if (!fs::exists(pfb)) GTEST_SKIP() << "missing " << pfb;
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
    ASSERT_GT(pdfLoadFontExA(pdf, pfb.c_str(), 10), 0);
    // Wide capitals, then narrow letters: a flat estimate errs both ways.
    for (const std::u16string text : {u"WWW MMM", u"iiiiii llll"}) {
        const double oneLine = FreeTypeWidth1000(pfb, text, false) * 10 / 1000;
        const std::u16string broken =
            text.substr(0, text.find(u' ')) + u"|" + text.substr(text.find(u' ') + 1);
        for (const auto& [width, expected] :
             {std::pair{oneLine - 0.5, broken}, std::pair{oneLine + 0.5, text}}) {
            const uint16_t* got = pdfGetWrappedTextW(pdf, reinterpret_cast<const uint16_t*>(u"|"),
                                                     reinterpret_cast<const uint16_t*>(text.c_str()), width);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got)), expected) << width;
        }
    }
    pdfDeletePDF(pdf);
}

// Documents on several threads at once load and measure fonts, standard,
// program and Type 1, and save them under a conformance claim, which embeds
// the built-in substitute of the standard font; each measures as FreeType
// and the standard metrics say.
TEST(FontMeasurement, DocumentsOnSeveralThreadsMeasureAlike) {
    const std::string pfb = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
    if (!fs::exists(pfb) || !fs::exists(kTtf)) GTEST_SKIP() << "missing fonts";
    const double program = FreeTypeWidth1000(kTtf, u"Hello", false) * 12 / 1000;
    const double type1 = FreeTypeWidth1000(pfb, u"Hello", false) * 12 / 1000;
    const double helvetica = 2278.0 * 12 / 1000;  // H 722, e 556, l 222, l 222, o 556
    constexpr size_t kThreads = 4;
    testsupport::TempDir dir;
    std::vector<std::array<double, 3>> widths(kThreads);
    std::vector<int> saved(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            void* pdf = pdfNewPDF();
            if (pdfCreateNewPDFA(pdf, nullptr) != -1 || pdfAppend(pdf) != -1) return;
            pdfSetPDFVersion(pdf, 14);  // PDF/A-1b: every font embedded
            const char* hello = "Hello";
            if (pdfSetFontA(pdf, "Helvetica", 0, 0, 12) > 0) widths[t][0] = pdfGetTextWidthA(pdf, hello);
            pdfWriteTextA(pdf, hello, 72, 700);
            if (pdfLoadFontExA(pdf, kTtf.c_str(), 12) > 0) widths[t][1] = pdfGetTextWidthA(pdf, hello);
            if (pdfLoadFontExA(pdf, pfb.c_str(), 12) > 0) widths[t][2] = pdfGetTextWidthA(pdf, hello);
            pdfEndPage(pdf);
            const std::string path = dir.Path("t" + std::to_string(t) + ".pdf");
            saved[t] = pdfOpenOutputFileA(pdf, path.c_str()) == -1 && pdfCloseFile(pdf) != 0 ? 1 : 0;
            pdfDeletePDF(pdf);
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_NEAR(widths[t][0], helvetica, 1e-9);
        EXPECT_NEAR(widths[t][1], program, 1e-9);
        EXPECT_NEAR(widths[t][2], type1, 1e-9);
        ASSERT_EQ(saved[t], 1);
        const std::string path = dir.Path("t" + std::to_string(t) + ".pdf");
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        // Helvetica as a simple TrueType font, the loaded program as a
        // composite one.
        bool embeddedSubstitute = false;
        for (const testsupport::FontRow& row : testsupport::PdfFonts(path))
            if (row.type == "TrueType" && row.flags.rfind("yes", 0) == 0) embeddedSubstitute = true;
        EXPECT_TRUE(embeddedSubstitute);
    }
}
