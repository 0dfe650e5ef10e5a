// Resource tidying and the small content helpers.

#include <gtest/gtest.h>

#include <string>

#include "content/content_query.h"
#include "content/resource_maintenance.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "document/resource_names.h"
#include "foundation/content_writer.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace {

using namespace zorva;

// Checks the passes that repair and prune a document's resource tables, and the small helpers for
// state names, bidi text and colour operators. The resource tests plant entries in the document's
// parts, run one pass over the whole document and read the same tables back. Fonts are tied
// together by position: the current font and the width overrides both name a font by its place in
// the table, so a pass that removes fonts has to move both along. The helper tests need no
// document, except for one look at the document's own state table.
TEST(ResourceMaintenance, RepairsDanglingFontReferences) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    // A fresh document needs no repair, so the count checked further down comes from the planted
    // entries alone.
    EXPECT_EQ(CheckAndRepairFonts(doc), 0);
    auto& fonts = doc.Part<DocFonts>().tables.fonts;
    FontEntry noName;
    noName.alias = "F1";
    FontEntry badProgram;
    badProgram.name = "Prog";
    badProgram.isTrueType = true;
    badProgram.ttIndex = 4;
    badProgram.isCID = true;
    badProgram.cidIndex = 2;
    FontEntry badType1;
    badType1.name = "T1";
    badType1.type1Index = 0;
    FontEntry sound;
    sound.name = "Courier";
    fonts = {noName, badProgram, badType1, sound};
    // Counts repairs, not fonts: one for the empty name, two for the entry with dangling TrueType
    // and CID indices, one for the Type 1 index. Index 0 dangles too, as no program was loaded.
    EXPECT_EQ(CheckAndRepairFonts(doc), 4);
    EXPECT_EQ(fonts[0].name, "Helvetica");
    EXPECT_FALSE(fonts[1].isTrueType);
    EXPECT_EQ(fonts[1].ttIndex, -1);
    EXPECT_FALSE(fonts[1].isCID);
    EXPECT_EQ(fonts[1].cidIndex, -1);
    EXPECT_EQ(fonts[2].type1Index, -1);
    EXPECT_EQ(fonts[3].name, "Courier");
}

TEST(ResourceMaintenance, OptimizeKeepsFontsOfTemplatesAndPatterns) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    for (const char* name : {"Helvetica", "Courier", "Times-Roman", "Symbol"})
        doc.Part<DocFonts>().LoadFont(name, 0, 10, false);
    ASSERT_EQ(doc.Part<DocFonts>().tables.fonts.size(), 4u);
    const int32_t tpl = doc.Part<GraphicsResources>().BeginTemplate(50, 50);
    ASSERT_GT(tpl, 0);
    // No page uses a font here, so F2 survives only if the pass looks into templates, and F4 only
    // if it looks into patterns.
    doc.Part<GraphicsResources>().graphics.templates[0].canvas->UseFont("F2");
    doc.Part<GraphicsResources>().EndCaptureH();
    ASSERT_GT(doc.Part<GraphicsResources>().BeginCapturedPatternH(1, 1, 10, 10), 0);
    doc.Part<GraphicsResources>().graphics.patterns[0].canvas->UseFont("F4");
    doc.Part<GraphicsResources>().EndCaptureH();
    // Symbol (F4) is active; the width override of Courier (F2) must follow it.
    doc.Part<DocFonts>().currentFont = 1;
    ASSERT_TRUE(doc.Part<TextOutput>().SetCharWidthOverride('A', 900));
    doc.Part<DocFonts>().currentFont = 3;
    EXPECT_TRUE(OptimizeDoc(doc, 0));
    const auto& fonts = doc.Part<DocFonts>().tables.fonts;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].alias, "F2");
    EXPECT_EQ(fonts[0].handle, 2) << "handles are kept";
    EXPECT_EQ(fonts[1].alias, "F4");
    // Symbol moved from position 3 to 1 when Helvetica and Times-Roman went.
    EXPECT_EQ(doc.Part<DocFonts>().currentFont, 1);
    ASSERT_EQ(doc.Part<DocFonts>().tables.charWidthOverrides.size(), 1u);
    // Courier moved from position 1 to 0, which leaves just the character code, 65, in the key.
    EXPECT_EQ(doc.Part<DocFonts>().tables.charWidthOverrides.begin()->first, uint64_t{'A'})
        << "Courier is now first";

    TRuzuvAduDoc empty;
    empty.ResetNewDocument("");
    empty.Part<DocFonts>().LoadFont("Helvetica", 0, 10, false);
    // A font that is loaded but used nowhere is dropped; with the table empty, the current font
    // must become -1.
    EXPECT_TRUE(OptimizeDoc(empty, 0));
    EXPECT_TRUE(empty.Part<DocFonts>().tables.fonts.empty());
    EXPECT_EQ(empty.Part<DocFonts>().currentFont, -1);
}

TEST(ResourceMaintenance, GraphicsStateAliasesAvoidImportedNames) {
    // Without imported names the number asked for is taken as it is.
    EXPECT_EQ(NextFreeGSAliasAmong({}, {"GS1"}, 1), "GS1");
    // GS1 and GS3 are imported and GS2 is the document's own, so counting up from 1 first finds
    // GS4 free.
    EXPECT_EQ(NextFreeGSAliasAmong({"GS1", "GS3"}, {"GS2"}, 1), "GS4");
    EXPECT_EQ(NextFreeGSAliasAmong({"GS7"}, {}, 1), "GS1");

    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.Part<GraphicsResources>().CreateExtGStateH(0.5, 1, 0, false, false, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(doc.Part<GraphicsResources>().NextFreeGSAlias(1), "GS1") << "the own table counts only beside imported names";
}

TEST(ContentHelpers, BidiUnits) {
    EXPECT_EQ(IsBidiTextH(nullptr), -1);
    EXPECT_EQ(IsBidiTextH(u""), -1);
    EXPECT_EQ(IsBidiTextH(u"abc"), -1);
    // These are the edges of the ranges that count, 0590 to 08FF, FB1D to FDFF and FE70 to FEFF.
    // The leading 'a' makes the scan go past the first unit.
    for (char16_t u : {u'\u05D0', u'\u0590', u'\u08FF', u'\uFB1D', u'\uFDFF', u'\uFE70', u'\uFEFF'}) {
        const char16_t text[] = {u'a', u, 0};
        EXPECT_EQ(IsBidiTextH(text), 1) << static_cast<int>(u);
    }
    // The direct neighbours just outside those ranges.
    for (char16_t u : {u'\u058F', u'\u0900', u'\uFB1C', u'\uFE00', u'\uFF00'}) {
        const char16_t text[] = {u, 0};
        EXPECT_EQ(IsBidiTextH(text), -1) << static_cast<int>(u);
    }
}

TEST(ContentHelpers, ColorTokensIncludeBracketsAndNames) {
    EXPECT_TRUE(ContentSetsColor("[1 0 0] rg", false)) << "brackets are skipped";
    EXPECT_FALSE(ContentSetsColor("/CS1 1 0 0 Tf rg", false)) << "an operator between empties the numbers";
    EXPECT_TRUE(ContentSetsColor("1.0.5 0 0 rg", false)) << "a number token reads its leading number";
    EXPECT_FALSE(ContentSetsColor("0.99995 g", true)) << "within 0.0001 of white";
}

}  // namespace
