// Stored text settings: the defaults a host sees and the values it can set.

#include <gtest/gtest.h>

#include "document/doc.h"
#include "zorva.h"

namespace {

using namespace zorva;

TEST(TextSettings, ModesAndExtractionValues) {
    void* pdf = pdfNewPDF();
    TRuzuvAduDoc& doc = *static_cast<TRuzuvAduDoc*>(static_cast<ZObject*>(pdf));
    EXPECT_EQ(pdfGetBidiMode(pdf), 2);
    EXPECT_EQ(pdfSetBidiMode(pdf, 7), -1);
    EXPECT_EQ(pdfGetBidiMode(pdf), 1);
    EXPECT_EQ(pdfSetFontSelMode(pdf, 2), -1);
    EXPECT_EQ(pdfGetFontSelMode(pdf), 2);
    EXPECT_EQ(pdfSetTextExtractionScaling(pdf, 1, 3, 0), 1);
    EXPECT_EQ(pdfSetTextExtractionScaling(pdf, 1, 0, 2), 1);
    EXPECT_EQ(doc.text.extractScaleX, 3);
    EXPECT_EQ(doc.text.extractScaleY, 2);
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
    EXPECT_EQ(doc.underlineStyle.dashOn, 2);
    pdfDeletePDF(pdf);
    EXPECT_EQ(pdfGetBidiMode(pdf), 0);  // a dead handle
}

}  // namespace
