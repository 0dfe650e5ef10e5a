// Embedded simple-font programs of imported pages as render fonts. Advances
// are checked against the metrics files shipped with the test fonts; the
// family rules against the names the programs carry.

#include "render/assembly/import_simple_fonts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/doc.h"
#include "fonts/type1_program.h"
#include "reader/pdf_fixture.h"
#include "render/assembly/import_page_keys.h"
#include "render/font_page_fixture.h"
#include "support/import_access.h"
#include "support/sfnt_builder.h"

namespace {

using namespace zorva;

// The test fonts come from the host system. Where they are not installed, ReadFile returns an
// empty string and the tests that need them fail.
const std::string kUrw = "/usr/share/fonts/type1/urw-base35/";
const std::string kUrwOtf = "/usr/share/fonts/opentype/urw-base35/";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Opened in binary mode so that no byte is translated. A file that cannot be opened yields an
// empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using fontpage::Stream;

// Reads four bytes, highest first: 00 01 02 03 gives 66051. The cast stops bytes above 127 from
// being sign-extended into the higher ones. There is no bounds check, so the caller must make sure
// that at + 4 lies within the string.
uint32_t Be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

// The CFF table of an OpenType program.
std::string CffTable(const std::string& otf) {
    // The header takes 12 bytes, with the table count in bytes 4 and 5. A shorter string, such as
    // that of an unreadable file, gives an empty result, which the tests assert against.
    if (otf.size() < 12) return {};
    const size_t tables =
        static_cast<size_t>(static_cast<uint8_t>(otf[4]) << 8 | static_cast<uint8_t>(otf[5]));
    // Each directory record is 16 bytes: tag, checksum, offset at +8 and length at +12. The loop
    // also ends when a record would run past the data, so both Be32 calls stay in range whatever
    // count the header claims.
    for (size_t i = 0; i < tables && 12 + 16 * i + 16 <= otf.size(); ++i) {
        const size_t rec = 12 + 16 * i;
        if (otf.compare(rec, 4, "CFF ") == 0) return otf.substr(Be32(otf, rec + 8), Be32(otf, rec + 12));
    }
    return {};
}

using fontpage::FontPage;

class ImportSimpleFonts : public testsupport::ImportDocTest {
protected:
    // Runs fn with the context and the /Font dictionary of the opened page.
    template <class Fn>
    void WithFonts(const FontPage& page, Fn&& fn) {
        Open(page.Bytes());
        // Held during the lookup and the whole callback, since fn goes on using the context. The
        // mutex is recursive, so code called from fn may lock it again on the same thread.
        std::lock_guard<std::recursive_mutex> hold(State().ctxLock);
        std::optional<zorva::ImportPageResources> found = ImpResForSrcPageT(Doc(), 0);
        // A failure here leaves only this helper, so fn does not run and the test is still marked
        // as failed.
        ASSERT_TRUE(found);
        IPtr<IPdfDict> fonts = found->context.DRKeyDict(found->resources, "Font");
        ASSERT_TRUE(fonts);
        fn(found->context, fonts);
    }
};

// Widths are rounded half to even and kept in 1/1000 units; Type0 fonts
// and missing or empty arrays leave the defaults.
TEST_F(ImportSimpleFonts, WidthsRoundHalfToEven) {
    // Alternates 599.5 and 600.5. Half to even takes the first up and the second down, so all
    // 100000 widths become 600; plain rounding up would give 601 for every second one.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += i % 2 ? " 600.5" : " 599.5";
    FontPage page;
    const std::string widthsRef = page.Add("[1 2]");
    // In A, entries that are no numbers become 0 but keep their place, so 7 stays at index 8, and
    // 1e12 is clamped to 2147483647. C shows that an empty array also discards /FirstChar. D
    // reaches its widths through a reference, and its fractional /FirstChar reads as 0.
    page.fonts =
        "/A << /Subtype /TrueType /FirstChar 32 /Widths [250.5 251.5 -0.5 -1.5 /x 3.49 1e12 (s) 7] >>"
        " /B << /Subtype /Type0 /FirstChar 32 /Widths [1 2] >>"
        " /C << /Subtype /TrueType /FirstChar 32 /Widths [] >>"
        " /D << /Subtype /TrueType /FirstChar 3.5 /Widths " +
        widthsRef +
        " >>"
        " /E << /Subtype /TrueType /Widths [" +
        many + "] >>";
    WithFonts(page, [](const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts) {
        struct Row {
            const char* key;
            int32_t first;
            std::vector<int32_t> widths;
        };
        const Row rows[] = {
            {"A", 32, {250, 252, 0, -2, 0, 3, 2147483647, 0, 7}},
            {"B", 0, {}},
            {"C", 0, {}},
            {"D", 0, {1, 2}},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.key);
            // A fresh record for each row, because the fonts without usable widths are checked by
            // the defaults left in it.
            RFont rec;
            FillSimpleFontWidthsH(ctx, ctx.DRDict(fonts->Get(r.key)), rec);
            EXPECT_EQ(rec.FirstChar, r.first);
            EXPECT_EQ(rec.Widths, r.widths);
        }
        RFont rec;
        FillSimpleFontWidthsH(ctx, ctx.DRDict(fonts->Get("E")), rec);
        ASSERT_EQ(rec.Widths.size(), 100000u);
        EXPECT_EQ(rec.Widths[0], 600);
        EXPECT_EQ(rec.Widths[1], 600);
        EXPECT_EQ(rec.Widths[99999], 600);
    });
}

// Outline fonts from NimbusSans-Regular as a Type 1 program (/FontFile)
// and as CFF (/FontFile3): the program's StandardEncoding, a WinAnsi base
// encoding, and /Differences with a real code, an unknown name and codes
// outside 0 to 255. Advances from the font's metrics file.
TEST_F(ImportSimpleFonts, OutlineProgramsFollowTheFontsEncoding) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    // ParsePFA turns the text form into the bytes to embed and reports the lengths of its
    // sections. These become /Length1 to /Length3 of the stream.
    ASSERT_TRUE(ParsePFA(ReadFile(kUrw + "NimbusSans-Regular.t1"), program, l1, l2, l3));
    const std::string cff = CffTable(ReadFile(kUrwOtf + "NimbusSans-Regular.otf"));
    ASSERT_FALSE(cff.empty());

    FontPage page;
    const std::string t1 = page.Add(Stream("/Length1 " + std::to_string(l1) + " /Length2 " +
                                               std::to_string(l2) + " /Length3 " + std::to_string(l3),
                                           program));
    const std::string c1 = page.Add(Stream("/Subtype /Type1C", cff));
    // In /Differences a number sets the code and each name after it takes the next one. 39.7
    // counts as 39, so /W goes to 39, /foo to 40 and /A to 41. /B and /C at 300 and 301, and /B at
    // -1, fall outside the table and must do no harm.
    const std::string encodings[] = {
        "",
        "/Encoding /WinAnsiEncoding",
        "/Encoding << /Differences [39.7 /W /foo /A 300 /B /C -1 /B] >>",
    };
    // F0 to F2 carry the Type 1 program and F3 to F5 the CFF one, each with the three encodings in
    // order. That is why f % 3 below picks the column of expected advances.
    int n = 0;
    for (const std::string& file : {"/FontFile " + t1, "/FontFile3 " + c1})
        for (const std::string& enc : encodings)
            page.fonts += " /F" + std::to_string(n++) + " << /Subtype /Type1 /BaseFont /NimbusSans-Regular " +
                          enc + " /FontDescriptor << " + file + " >> >>";

    WithFonts(page, [](const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts) {
        struct Row {
            int code;
            int32_t advance[3];  // per encoding above; 0 for no glyph
        };
        // The same numbers hold for both program forms. Code 39 tells all three encodings apart,
        // with advances of 222, 191 and 944.
        const Row rows[] = {
            {65, {667, 667, 667}},   // A
            {39, {222, 191, 944}},   // quoteright; quotesingle in code page 1252; W by the code 39.7
            {40, {333, 333, 333}},   // parenleft, kept by /foo
            {41, {333, 333, 667}},   // parenright; then A
            {233, {778, 556, 778}},  // Oslash; eacute in code page 1252
            {20, {0, 0, 0}},
        };
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(f);
            RenderBundle b;
            ASSERT_TRUE(
                AddImportEmbeddedType1FontH(ctx, ctx.DRDict(fonts->Get("F" + std::to_string(f))), "N", b));
            ASSERT_EQ(b.Fonts.size(), 1u);
            const RFont& rec = b.Fonts[0];
            EXPECT_EQ(rec.Name, "N");
            EXPECT_TRUE(rec.HasOutlines);
            EXPECT_FALSE(rec.HasProgram);
            EXPECT_EQ(rec.UnitsPerEm, 1000);
            // The dictionaries have no /Widths, so the metrics can only come from the program's
            // own advances.
            EXPECT_TRUE(rec.Widths.empty());
            // Both tables must have an entry for every code before the rows index them. A code
            // without a glyph, such as 20, has advance 0 and an empty outline.
            ASSERT_EQ(rec.Glyphs.size(), 256u);
            ASSERT_EQ(rec.Advances.size(), 256u);
            for (const Row& r : rows) {
                SCOPED_TRACE(r.code);
                EXPECT_EQ(rec.Advances[static_cast<size_t>(r.code)], r.advance[f % 3]);
                EXPECT_EQ(rec.Glyphs[static_cast<size_t>(r.code)].empty(), r.advance[f % 3] == 0);
            }
        }
    });
}

// Damaged programs decline (the dispatch then falls back to a substitute):
// a /FontFile3 that is no CFF declines without trying /FontFile, and so do
// truncated, garbage and mislabelled Type 1 programs.
TEST_F(ImportSimpleFonts, DamagedOutlineProgramsDecline) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    ASSERT_TRUE(ParsePFA(ReadFile(kUrw + "NimbusSans-Regular.t1"), program, l1, l2, l3));
    const std::string lengths = "/Length1 " + std::to_string(l1) + " /Length2 " + std::to_string(l2);
    const std::string cff = CffTable(ReadFile(kUrwOtf + "NimbusSans-Regular.otf"));
    std::string garbage(4000, '\0');
    // A fixed formula keeps the bytes the same on every run; they begin 13, 151, 38.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);

    FontPage page;
    const std::string good = page.Add(Stream(lengths, program));
    struct Row {
        const char* name;
        std::string descriptor;
    };
    // notCff also carries a complete Type 1 program under /FontFile, so its refusal shows that the
    // second key is not tried. lengthsByReference has a whole program too, but its lengths are
    // separate objects, and that alone makes it decline.
    const std::vector<Row> rows = {
        {"notCff", "/FontFile3 " + page.Add(Stream("", garbage)) + " /FontFile " + good},
        {"cffTruncated", "/FontFile3 " + page.Add(Stream("", cff.substr(0, cff.size() / 3)))},
        {"cffHeaderOnly", "/FontFile3 " + page.Add(Stream("", cff.substr(0, 4)))},
        {"length1Zero",
         "/FontFile " + page.Add(Stream("/Length1 0 /Length2 " + std::to_string(l2), program))},
        {"lengthsByReference", "/FontFile " + page.Add(Stream("/Length1 " + page.Add(std::to_string(l1)) +
                                                                  " /Length2 " + page.Add(std::to_string(l2)),
                                                              program))},
        {"truncated", "/FontFile " + page.Add(Stream(lengths, program.substr(0, program.size() / 2)))},
        {"garbage", "/FontFile " + page.Add(Stream("/Length1 1000 /Length2 3000", garbage))},
        {"noStream", "/FontFile " + page.Add("<< >>")},
        {"noFile", ""},
    };
    for (const Row& r : rows)
        page.fonts +=
            std::string(" /") + r.name + " << /Subtype /Type1 /FontDescriptor << " + r.descriptor + " >> >>";
    page.fonts += " /noDescriptor << /Subtype /Type1 >>";
    WithFonts(page, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            // A new bundle for each row, so a font left behind by a declined call is reported
            // under that row's name.
            RenderBundle b;
            EXPECT_FALSE(AddImportEmbeddedType1FontH(ctx, ctx.DRDict(fonts->Get(r.name)), "N", b));
            EXPECT_TRUE(b.Fonts.empty());
        }
        RenderBundle b;
        EXPECT_FALSE(AddImportEmbeddedType1FontH(ctx, ctx.DRDict(fonts->Get("noDescriptor")), "N", b));
        // A null dictionary, as a failed lookup would give, declines like a font without a
        // descriptor.
        EXPECT_FALSE(AddImportEmbeddedType1FontH(ctx, nullptr, "N", b));
        EXPECT_TRUE(b.Fonts.empty());
    });
}

// True for six capitals, a plus sign and then rest, as in "ABCDEF+Arial" with its 7 + 5
// characters. The letters themselves are not checked. The length is compared first, which keeps
// index 6 and the loop in range. isupper needs the unsigned cast, since a negative char is
// undefined there.
bool IsTagged(const std::string& family, const std::string& rest) {
    if (family.size() != 7 + rest.size() || family[6] != '+' || family.compare(7, rest.size(), rest) != 0)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isupper(static_cast<unsigned char>(family[static_cast<size_t>(i)]))) return false;
    return true;
}

// A small program whose name table holds a single entry, ID 1, the family name. Its cmap maps no
// characters.
std::string NamedProgram(const std::string& family) {
    testsupport::SfntBuilder b = testsupport::MinimalFont(3, testsupport::Format12Cmap(3, 10, {}));
    b.tables["name"] = testsupport::NameTable({{1, family}});
    return b.Build();
}

// TrueType programs: family names retagged unless they carry '+' or are
// too long, a family from /BaseFont through the host-font mapping when the
// program names none, and programs under 12 bytes declined.
TEST_F(ImportSimpleFonts, TrueTypeProgramsAndTheirFamilies) {
    // With a tag in front this would be 7 + 25 = 32 characters, and it is expected to stay as it
    // is.
    const std::string longName(25, 'L');
    FontPage page;
    // Adds one TrueType font with its program as an unfiltered stream. The width 500.5 must round
    // to the even 500, which the loop below checks for each font that loads.
    auto font = [&](const std::string& key, const std::string& base, const std::string& data) {
        page.fonts += " /" + key + " << /Subtype /TrueType /BaseFont /" + base +
                      " /FirstChar 65 /Widths [500.5] /FontDescriptor << /FontFile2 " +
                      page.Add(Stream("", data)) + " >> >>";
    };
    font("dejavu", "DejaVuSans", ReadFile(kDejaVu));
    font("arial", "Arial", NamedProgram("Arial"));
    font("plus", "Arial", NamedProgram("AB+Arial"));
    font("long", "Arial", NamedProgram(longName));
    // A program without a name table takes its family from /BaseFont.
    testsupport::SfntBuilder nameless = testsupport::MinimalFont(3, testsupport::Format12Cmap(3, 10, {}));
    nameless.tables.erase("name");
    font("nameless", "XYZABC+Calibri-Bold", nameless.Build());
    // Exactly 12 bytes, so it passes the length limit that stops "short" at 11 and is declined
    // because it does not open. Its /BaseFont is the one that works for "nameless", so the name is
    // not the cause.
    font("garbage", "XYZABC+Calibri-Bold", std::string(12, 'g'));
    font("short", "Arial", std::string(11, '\0'));
    page.fonts += " /noFile << /Subtype /TrueType /FontDescriptor << >> >>";

    WithFonts(page, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts) {
        // Uses the key as the record's name too. The false and the two empty strings select a
        // simple font with no CMap and no CIDToGIDMap.
        auto add = [&](const char* key, RenderBundle& b) {
            IPtr<IPdfDict> f = ctx.DRDict(fonts->Get(key));
            return AddImportTrueTypeFontH(ctx, f, key, f ? ctx.DRKeyDict(f, "FontDescriptor") : nullptr,
                                          false, "", "", b);
        };
        RenderBundle b;
        // The order matters: all five go into one bundle, and the family checks below address them
        // by position.
        for (const char* key : {"dejavu", "arial", "plus", "long", "nameless"}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(add(key, b));
            const RFont& rec = b.Fonts.back();
            EXPECT_EQ(rec.Name, key);
            EXPECT_TRUE(rec.HasProgram);
            EXPECT_TRUE(rec.SingleByte);
            EXPECT_FALSE(rec.HasOutlines);
            EXPECT_EQ(rec.FirstChar, 65);
            EXPECT_EQ(rec.Widths, std::vector<int32_t>{500});
            // A record without program bytes counts as size 0, so it fails the check rather than
            // being dereferenced.
            EXPECT_GE(rec.Program.Bytes ? rec.Program.Bytes->size() : size_t{0}, 12u);
        }
        // The space in "DejaVu Sans" shows that the family comes from the program, because
        // /BaseFont spells it DejaVuSans.
        EXPECT_TRUE(IsTagged(b.Fonts[0].Family, "DejaVu Sans")) << b.Fonts[0].Family;
        EXPECT_TRUE(IsTagged(b.Fonts[1].Family, "Arial")) << b.Fonts[1].Family;
        EXPECT_EQ(b.Fonts[2].Family, "AB+Arial");
        EXPECT_EQ(b.Fonts[3].Family, longName);
        // The subset tag and the style suffix of XYZABC+Calibri-Bold are gone from the family, and
        // the suffix shows up as the bold flag instead.
        EXPECT_EQ(b.Fonts[4].Family, "Calibri");
        EXPECT_TRUE(b.Fonts[4].Bold);
        EXPECT_FALSE(b.Fonts[4].Italic);

        RenderBundle none;
        // A program that does not open is left to the host substitute.
        EXPECT_FALSE(add("garbage", none));
        EXPECT_FALSE(add("short", none));
        EXPECT_FALSE(add("noFile", none));
        EXPECT_TRUE(none.Fonts.empty());
    });
}

// A composite descendant takes the CIDToGIDMap big-endian, ignores a
// trailing odd byte, loads its CMap, and gets no simple-font widths.
TEST_F(ImportSimpleFonts, CompositeDescendantsKeepTheirMaps) {
    FontPage page;
    // /FirstChar and /Widths are present here, so the empty widths below come from the composite
    // path and not from a missing array.
    page.fonts = " /D << /Subtype /CIDFontType2 /FirstChar 1 /Widths [9] /FontDescriptor << /FontFile2 " +
                 page.Add(Stream("", ReadFile(kDejaVu))) + " >> >>";
    WithFonts(page, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts) {
        IPtr<IPdfDict> f = ctx.DRDict(fonts->Get("D"));
        IPtr<IPdfDict> d = ctx.DRKeyDict(f, "FontDescriptor");
        RenderBundle b;
        // The five bytes pair up as 01 02 and 00 05, and the last 07 has no partner. The length is
        // passed explicitly because the zero byte would otherwise end the string.
        ASSERT_TRUE(AddImportTrueTypeFontH(ctx, f, "D", d, true, "UniGB-UCS2-H",
                                           std::string("\x01\x02\x00\x05\x07", 5), b));
        // A single byte makes no pair, so the map stays empty. The unknown CMap name does not make
        // the call fail: the font is still added, only without a CMap.
        ASSERT_TRUE(AddImportTrueTypeFontH(ctx, f, "D", d, true, "NoSuchCMap", std::string("\x01", 1), b));
        ASSERT_EQ(b.Fonts.size(), 2u);
        EXPECT_FALSE(b.Fonts[0].SingleByte);
        EXPECT_EQ(b.Fonts[0].CIDToGID, (std::vector<uint16_t>{0x0102, 0x0005}));
        EXPECT_TRUE(b.Fonts[0].HasCMap);
        EXPECT_TRUE(b.Fonts[0].Widths.empty());
        EXPECT_TRUE(b.Fonts[1].CIDToGID.empty());
        EXPECT_FALSE(b.Fonts[1].HasCMap);
    });
}

}  // namespace
