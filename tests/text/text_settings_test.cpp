// Stored text settings: the defaults a host sees and the values it can set.

#include <gtest/gtest.h>

#include "support/doc_access.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace zorva;

TEST(TextSettings, ModesAndExtractionValues) {
    void* pdf = pdfNewPDF();
    TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    EXPECT_EQ(pdfGetBidiMode(pdf), 2);
    EXPECT_EQ(pdfSetBidiMode(pdf, 7), -1);
    EXPECT_EQ(pdfGetBidiMode(pdf), 1);
    EXPECT_EQ(pdfSetFontSelMode(pdf, 2), -1);
    EXPECT_EQ(pdfGetFontSelMode(pdf), 2);
    EXPECT_EQ(pdfSetTextExtractionScaling(pdf, 1, 3, 0), 1);
    EXPECT_EQ(pdfSetTextExtractionScaling(pdf, 1, 0, 2), 1);
    EXPECT_EQ(doc.Part<TextOutput>().settings.extractScaleX, 3);
    EXPECT_EQ(doc.Part<TextOutput>().settings.extractScaleY, 2);
    EXPECT_EQ(pdfGetTabLen(pdf), 3);
    EXPECT_EQ(pdfGetItalicAngle(pdf), 14);
    EXPECT_EQ(pdfGetFontSize(pdf), 12);
    double rect[4] = {-1, -1, -1, -1};
    EXPECT_EQ(pdfSetTextRect(pdf, 10, 20, 300, -1), -1);
    EXPECT_EQ(pdfGetTextRect(pdf, &rect[0], nullptr, &rect[2], &rect[3]), -1);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[1], -1);  // a null pointer is skipped
    EXPECT_EQ(rect[2], 300);
    EXPECT_EQ(rect[3], -1);
    // Settings outlive a reset; the document's fonts do not.
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(pdfGetBidiMode(pdf), 1);
    EXPECT_EQ(pdfSetTextUnderlineDash(pdf, 2, 2), 1);
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(doc.Part<TextOutput>().underlineStyle.dashOn, 2);
    pdfDeletePDF(pdf);
    EXPECT_EQ(pdfGetBidiMode(pdf), 0);  // a dead handle
}

// A new document drops the fonts, the active font, the fallback caches, the
// last text position and the flow tables; the font and text settings, the
// underline style, the text rectangle flag and the CMap list stay.
TEST(TextSettings, ResetKeepsSettingsAndDropsTheDocumentsFonts) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    DocFonts& fonts = doc.Part<DocFonts>();
    TextOutput& out = doc.Part<TextOutput>();
    ASSERT_EQ(fonts.LoadFont("Helvetica", 0, 20, false), 1);
    ASSERT_EQ(fonts.LoadCMapH("Identity-H"), 1);
    fonts.settings.fontSearchPaths.push_back("/fonts");
    fonts.glyphFallback.unicodeFallbackFont = 0;
    out.settings.underlineOn = true;
    out.kerningOn = true;
    out.SetTextRect(10, 20, 300, 100);
    out.lastTextX = 5;
    out.lastTextOffset = 7;
    out.flow.breakString = u"-";

    doc.ResetNewDocument("");
    EXPECT_TRUE(fonts.tables.fonts.empty());
    EXPECT_EQ(fonts.currentFont, -1);
    EXPECT_EQ(fonts.fontSize, 12);
    EXPECT_EQ(fonts.glyphFallback.unicodeFallbackFont, -1);
    EXPECT_EQ(out.lastTextX, 0);
    EXPECT_EQ(out.lastTextOffset, 0);
    EXPECT_TRUE(out.flow.breakString.empty());
    EXPECT_EQ(fonts.settings.fontSearchPaths, std::vector<std::string>{"/fonts"});
    EXPECT_EQ(fonts.cmapNames, std::vector<std::string>{"Identity-H"});
    EXPECT_TRUE(out.settings.underlineOn);
    EXPECT_TRUE(out.kerningOn);
    EXPECT_TRUE(out.textRectSet);
    // The same handle after the reset: CMap handles outlive the document.
    EXPECT_EQ(fonts.LoadCMapH("Identity-H"), 1);
}

}  // namespace
