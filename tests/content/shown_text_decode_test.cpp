// Shown strings decoded through the fonts of imported pages and measured
// with their metrics, over a small file whose font dictionaries say what
// each code must give.

#include "content/shown_text_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/imported_fonts.h"
#include "content/text_providers.h"
#include "foundation/flate.h"
#include "support/doc_access.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace zorva;
using testsupport::BuildPdf;
using testsupport::StreamObj;

namespace {

std::string FontsFile() {
    const std::string flatedMap =
        FlateCompress("beginbfchar <41> <0051> endbfchar", 6);  // A -> Q, stored behind a filter array
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /FT 5 0 "
        "R "
        "/FC 6 0 R /FD 7 0 R /FZ 8 0 R /FW 9 0 R /FX 10 0 R /FN 99 0 R >> >> >>",
        StreamObj("", "BT /FT 12 Tf (A) Tj ET"),
        // 5: a simple font with a ToUnicode map and widths from code 30.
        "<< /Type /Font /Subtype /Type1 /BaseFont /Simple /FirstChar 30 /Widths [0 -5 600] /ToUnicode 11 0 R "
        ">>",
        // 6: a Type0 font without ToUnicode.
        "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [12 0 R] >>",
        // 7: a simple font with glyph names, some of them unusable.
        "<< /Type /Font /Subtype /Type1 /BaseFont /Named /Encoding << /Differences [65 /A /B 300 /x /y 67 "
        "/uFFFFFF /notaglyphname /eacute] >> >>",
        // 8: ToUnicode behind a filter array.
        "<< /Type /Font /Subtype /Type1 /BaseFont /Filtered /ToUnicode 13 0 R >>",
        // 9: widths of a simple font over the letters.
        "<< /Type /Font /Subtype /Type1 /BaseFont /Wide /FirstChar 65 /Widths [600 499.5 500.5] >>",
        // 10: a Type0 font with a ToUnicode map and CID widths.
        "<< /Type /Font /Subtype /Type0 /BaseFont /CidMapped /Encoding /Identity-H /DescendantFonts [14 0 R] "
        "/ToUnicode 15 0 R >>",
        StreamObj("",
                  "1 begincodespacerange <00> <FF> endcodespacerange\n2 beginbfchar <41> <0058> <43> "
                  "<D83DDE00> endbfchar"),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /DW 1000 /W [1 [500]] >>",
        StreamObj("/Filter [/FlateDecode]", flatedMap),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /CidMapped /DW 900 /W [1 [500 600] 10 12 700 5 3 "
        "800 20] >>",
        StreamObj("", "beginbfrange <0001> <0003> <0061> endbfrange"),
    });
}

class ImportedFontText : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        const std::string bytes = FontsFile();
        ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        ASSERT_EQ(pdfImportPDFFile(pdf), 1);
    }
    void TearDown() override { pdfDeletePDF(pdf); }
    TRuzuvAduDoc& Doc() { return testsupport::DocOf(pdf); }
    void* pdf = nullptr;
};

struct DecodeCase {
    const char* name;
    std::string alias;
    std::string bytes;
    std::u16string expected;
};

TEST_F(ImportedFontText, DecodingTable) {
    const std::vector<DecodeCase> cases = {
        {"empty bytes", "FT", "", u""},
        {"ToUnicode of a simple font; unmapped codes drop", "FT", "AB", u"X"},
        {"ToUnicode values above the BMP stay pairs", "FT", "C", u"\U0001F600"},
        {"a Type0 font without a map gives U+FFFD per whole pair", "FC", "abcde", u"\uFFFD\uFFFD"},
        {"glyph names; unknown names and names beyond U+10FFFF drop", "FD", "ABCDE\x80", u"AB\u00E9\u20AC"},
        {"a map behind a filter array is read", "FZ", "A", u"Q"},
        {"an alias no font carries reads as Windows-1252 without NUL", "Nowhere", std::string("A\0B", 3),
         u"AB"},
        {"an alias whose font is missing reads the same way", "FN", "\x80", u"\u20AC"},
        {"a Type0 map of two-byte codes", "FX", std::string("\0\1\0\3\0", 5), u"ac"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeGIDString(Doc(), c.alias, c.bytes), c.expected);
    }
}

TEST_F(ImportedFontText, SimpleFontRecordsTakeRoundedPositiveWidths) {
    const FntPub* simple = BuildImportFntPubH(Doc(), 0, "FT");
    ASSERT_NE(simple, nullptr);
    EXPECT_STREQ(simple->fontName, "Simple");
    EXPECT_EQ(simple->unitsPerEm, 1000);
    EXPECT_EQ(simple->widths[30], 500);
    EXPECT_EQ(simple->widths[31], 500);
    EXPECT_EQ(simple->widths[32], 600);
    EXPECT_EQ(simple->widths[33], 500);
    EXPECT_EQ(BuildImportFntPubH(Doc(), 0, "FT"), simple);  // cached
    const FntPub* wide = BuildImportFntPubH(Doc(), 0, "FW");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->widths[0x42], 500);  // 499.5 rounds half to even
    EXPECT_EQ(wide->widths[0x43], 500);  // 500.5 too
    EXPECT_EQ(BuildImportFntPubH(Doc(), 0, "Nowhere"), nullptr);
    EXPECT_EQ(BuildImportFntPubH(Doc(), 1, "FT"), nullptr);
    // A dangling alias still gets a record with the default widths.
    const FntPub* dangling = ImportFntPubForPageH(Doc(), 0, "FN");
    ASSERT_NE(dangling, nullptr);
    EXPECT_STREQ(dangling->fontName, "");
    EXPECT_EQ(dangling->widths[32], 250);
}

TEST_F(ImportedFontText, CidWidthsFollowTheWArray) {
    int32_t dw = 0;
    const CidWidthMap* widths = nullptr;
    std::string toUnicode;
    ASSERT_TRUE(GetImportCidMetricsH(Doc(), 0, "FX", dw, widths, toUnicode));
    EXPECT_EQ(dw, 900);
    ASSERT_NE(widths, nullptr);
    // [1 [500 600] 10 12 700 5 3 800 20]: the reversed triple stores
    // nothing and the lone number at the end ends the walk.
    EXPECT_EQ(*widths, (CidWidthMap{{1, 500}, {2, 600}, {10, 700}, {11, 700}, {12, 700}}));
    EXPECT_NE(toUnicode.find("beginbfrange"), std::string::npos);
    EXPECT_FALSE(GetImportCidMetricsH(Doc(), 0, "FT", dw, widths, toUnicode));
    EXPECT_EQ(dw, 1000);
    EXPECT_EQ(widths, nullptr);
}

TEST_F(ImportedFontText, ProvidersMeasureWithThePageFonts) {
    AdvanceInFontFn advance;
    DecodeInFontFn decode;
    BuildTextProvidersH(Doc(), 0, &decode, &advance);
    ASSERT_TRUE(advance && decode);
    EXPECT_DOUBLE_EQ(advance("FW", "AA"), 1.2);
    EXPECT_DOUBLE_EQ(advance("FC", std::string("\0\1\0\2", 4)), 1.5);
    EXPECT_DOUBLE_EQ(advance("FC", std::string("\0\1\0\2\0", 5)), 1.5);
    EXPECT_DOUBLE_EQ(advance("FX", std::string("\0\1\0\x0B\0\x63", 6)), 0.5 + 0.7 + 0.9);
    // Alternating fonts gives the same answers every time.
    EXPECT_DOUBLE_EQ(advance("FW", "AA"), 1.2);
    EXPECT_DOUBLE_EQ(advance("Nowhere", "abc"), 1.5);
    EXPECT_EQ(decode("FT", "A"), u"X");
}

}  // namespace
