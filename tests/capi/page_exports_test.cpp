#include <gtest/gtest.h>

#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using Pdf = testsupport::BareHandle;

TEST(PageExports, AppendOpensOnePageAtATime) {
    Pdf pdf;
    EXPECT_EQ(pdfAppend(pdf.h), 0) << "no document open";
    EXPECT_EQ(pdfGetPageCount(pdf.h), 0);
    pdfCreateNewPDFA(pdf.h, "");
    EXPECT_EQ(pdfHaveOpenPage(pdf.h), 0);
    EXPECT_EQ(pdfAppend(pdf.h), -1);
    EXPECT_EQ(pdfAppend(pdf.h), 0) << "a page is already open";
    EXPECT_EQ(pdfGetPageCount(pdf.h), 1);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << "a refused append raises nothing";
    EXPECT_EQ(pdfHaveOpenPage(pdf.h), -1);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 1);
    EXPECT_EQ(pdfEndPage(pdf.h), -1);
    EXPECT_EQ(pdfEndPage(pdf.h), 0);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 0);

    // pdfAppend takes the document lock, which is recursive.
    pdfEnableMutex(pdf.h, 1);
    ASSERT_EQ(pdfLockDocument(pdf.h), -1);
    EXPECT_EQ(pdfAppend(pdf.h), -1);
    EXPECT_EQ(pdfUnlockDocument(pdf.h), -1);
}

TEST(PageExports, OpenPageRefusalsRaiseTheirMessages) {
    Pdf pdf;
    EXPECT_EQ(pdfEditPage(pdf.h, 1), 0);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << "no document open: no message";

    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfEditPage(pdf.h, 1), 0);
    ZorvaErrLogRecord rec{};
    ASSERT_EQ(pdfGetErrLogMessage(pdf.h, 0, &rec), -1);
    EXPECT_STREQ(rec.message, "EditPage: Open page detected!");
    EXPECT_EQ(rec.errCode, 3);
    EXPECT_EQ(rec.errFlags, 0x04000000);

    pdfAppend(pdf.h);  // still page 1 open
    EXPECT_EQ(pdfExchangePages(pdf.h, 1, 1), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "ExchangePages: Open page detected!");

    pdfEndPage(pdf.h);
    EXPECT_EQ(pdfEditPage(pdf.h, 1), -1);
    EXPECT_EQ(pdfEndPage(pdf.h), -1);
    EXPECT_EQ(pdfExchangePages(pdf.h, 1, 1), -1);
    EXPECT_EQ(pdfExchangePages(pdf.h, 0, 1), 0);
}

TEST(PageExports, EditPageAppendsUpToTheNumberWithinReason) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    pdfAppend(pdf.h);
    pdfEndPage(pdf.h);
    EXPECT_EQ(pdfEditPage(pdf.h, 5), -1);
    EXPECT_EQ(pdfGetPageCount(pdf.h), 5);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 5);
    pdfEndPage(pdf.h);

    EXPECT_EQ(pdfEditPage(pdf.h, 0), 0);
    EXPECT_EQ(pdfEditPage(pdf.h, 2000000000), 0);
    EXPECT_EQ(pdfGetPageCount(pdf.h), 5);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "EditPage: Invalid page number!");
}

TEST(PageExports, DeleteAndMoveKeepTheOpenPageOpen) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    for (int i = 0; i < 3; ++i) {
        pdfSetPageWidth(pdf.h, 100 + i);
        pdfAppend(pdf.h);
        pdfEndPage(pdf.h);
    }
    EXPECT_EQ(pdfDeletePage(pdf.h, 9), -1);
    EXPECT_EQ(pdfDeletePage(pdf.h, 0), -1);

    pdfEditPage(pdf.h, 3);  // width 102 open
    EXPECT_EQ(pdfMovePage(pdf.h, 3, 1), -1);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 1);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 102);
    EXPECT_EQ(pdfDeletePage(pdf.h, 2), 2);  // a page behind the open one
    EXPECT_EQ(pdfGetPageNum(pdf.h), 1);
    EXPECT_EQ(pdfMovePage(pdf.h, 1, 2), -1);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 2);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 102);
    EXPECT_EQ(pdfDeletePage(pdf.h, 2), 1) << "deleting the open page closes it";
    EXPECT_EQ(pdfGetPageNum(pdf.h), 0);
    EXPECT_EQ(pdfDeletePage(pdf.h, 1), 0);
    EXPECT_EQ(pdfMovePage(pdf.h, 1, 1), 0);
}

TEST(PageExports, CalcWidthHeightAndCompression) {
    struct Case {
        double w, h, nw, nh, expected;
    };
    const Case cases[] = {
        {200, 100, 50, 0, 25}, {200, 100, 0, 50, 100}, {200, 100, 50, 50, -1},
        {200, 100, 0, 0, -1},  {0, 100, 50, 0, -1},    {200, 100, -5, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pdfCalcWidthHeight(c.w, c.h, c.nw, c.nh), c.expected);

    Pdf pdf;
    EXPECT_EQ(pdfGetCompressionLevel(pdf.h), 1);
    EXPECT_EQ(pdfSetCompressionLevel(pdf.h, 9), -1);
    EXPECT_EQ(pdfSetCompressionLevel(pdf.h, 10), 0);
    EXPECT_EQ(pdfSetCompressionLevel(pdf.h, -1), 0);
    EXPECT_EQ(pdfGetCompressionLevel(pdf.h), 9);
    EXPECT_EQ(pdfGetCompressionFilter(pdf.h), 1);
    EXPECT_EQ(pdfSetCompressionFilter(pdf.h, 77), -1);
    EXPECT_EQ(pdfGetCompressionFilter(pdf.h), 77);
}

TEST(PageExports, HidePageAndContentWithoutPage) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfHidePage(pdf.h, 1), 1);
    EXPECT_EQ(pdfHidePage(pdf.h, 2), 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(pdfGetContent(pdf.h, &bytes), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(pdfGetContent(pdf.h, nullptr), 0);
    EXPECT_EQ(pdfEncapsulateContentStream(pdf.h), 0) << "empty content is not wrapped";
}

}  // namespace
