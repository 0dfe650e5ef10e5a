/*
 * Checks the exports that open, close, edit, move, delete and measure pages, and the errors they
 * log. One page can be open at a time: pdfAppend or pdfEditPage opens it, pdfEndPage closes it,
 * and operations such as exchanging pages or rendering refuse until then, while moving and
 * deleting pages do not. Most tests start from a handle without a document, so pdfCreateNewPDFA
 * has to come first. Success is usually -1 and refusal 0, but deleting returns the number of pages
 * left, and opening an import returns 0 for success and -1 for failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using Pdf = testsupport::BareHandle;

using testsupport::LastLogged;
using testsupport::Logged;

TEST(PageExports, AppendOpensOnePageAtATime) {
    Pdf pdf;
    EXPECT_EQ(pdfAppend(pdf.h), 0) << "no document open";
    EXPECT_EQ(pdfGetPageCount(pdf.h), 0);
    const Logged before = LastLogged(pdf.h);
    EXPECT_EQ(before.message, "Append: No open document!");
    EXPECT_EQ(before.flags, ZORVA_ERRFLAG_STATE);
    // Removes the entry of the failed append above, so the count of 0 further down speaks only for
    // the second refused append.
    pdfClearErrorLog(pdf.h);
    pdfCreateNewPDFA(pdf.h, "");
    EXPECT_EQ(pdfHaveOpenPage(pdf.h), 0);
    EXPECT_EQ(pdfAppend(pdf.h), -1);
    // Unlike an append without a document, this refusal is silent: only the return value tells,
    // and the count stays at 1.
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
    // The same thread already holds the lock here; if it could be taken only once, this call would
    // block on itself.
    EXPECT_EQ(pdfAppend(pdf.h), -1);
    EXPECT_EQ(pdfUnlockDocument(pdf.h), -1);
}

TEST(PageExports, OpenPageRefusalsRaiseTheirMessages) {
    Pdf pdf;
    EXPECT_EQ(pdfEditPage(pdf.h, 1), 0);
    EXPECT_EQ(LastLogged(pdf.h).message, "EditPage: No open document!");

    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    pdfClearErrorLog(pdf.h);
    EXPECT_EQ(pdfEditPage(pdf.h, 1), 0);
    const Logged edit = LastLogged(pdf.h);
    EXPECT_EQ(edit.message, "EditPage: Open page detected! Close it with pdfEndPage");
    EXPECT_EQ(edit.code, 3);
    EXPECT_EQ(edit.flags, 0x04000000);

    pdfAppend(pdf.h);  // still page 1 open
    // Page 1 against itself is a valid pair, as the call after pdfEndPage shows, so the open page
    // is the only reason for the refusal.
    EXPECT_EQ(pdfExchangePages(pdf.h, 1, 1), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "ExchangePages: Open page detected! Close it with pdfEndPage");

    pdfEndPage(pdf.h);
    EXPECT_EQ(pdfEditPage(pdf.h, 1), -1);
    EXPECT_EQ(pdfEndPage(pdf.h), -1);
    EXPECT_EQ(pdfExchangePages(pdf.h, 1, 1), -1);
    EXPECT_EQ(pdfExchangePages(pdf.h, 0, 1), 0);
}

// A page imported in page mode stays open for drawing; every export that
// needs all pages closed says so and how, and works after pdfEndPage.
TEST(PageExports, ImportedPageStaysOpenUntilEndPage) {
    std::string source;
    {
        testsupport::DocWithPage maker;
        ASSERT_EQ(pdfEndPage(maker.h), -1);
        ASSERT_EQ(pdfCloseFile(maker.h), -1);
        uint32_t size = 0;
        const uint8_t* bytes = pdfGetBuffer(maker.h, &size);
        ASSERT_NE(bytes, nullptr);
        // Copies the bytes while maker still exists, because the buffer comes from its handle and
        // maker ends with this block. The explicit size keeps zero bytes inside the PDF.
        source.assign(reinterpret_cast<const char*>(bytes), size);
    }
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, source.data(), static_cast<uint32_t>(source.size())), 0);
    // Adds the page mode bit to the flags already set; the other import settings stay.
    pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPage(pdf.h, 1), 1);
    EXPECT_EQ(pdfHaveOpenPage(pdf.h), -1);

    testsupport::TempDir dir;
    const std::string image = dir.Path("page.bmp");
    // The rows run one after another on the same document, so each depends on the previous refusal
    // leaving the page open. The failure column is needed because pdfCheckConformance refuses with
    // -1 where the others use 0.
    const struct {
        const char* op;
        std::function<int32_t()> call;
        int32_t failure;
    } cases[] = {
        {"RenderPageToImage",
         [&] { return pdfRenderPageToImageA(pdf.h, 1, image.c_str(), 36, 0, 0, 0, 0, 0, ZORVA_RENDER_BMP); }, 0},
        {"EditPage", [&] { return pdfEditPage(pdf.h, 1); }, 0},
        {"ExchangePages", [&] { return pdfExchangePages(pdf.h, 1, 1); }, 0},
        {"CheckConformance", [&] { return pdfCheckConformance(pdf.h, 0, 0, nullptr, nullptr, nullptr); }, -1},
        {"CloseFileEx", [&] { return pdfCloseFileEx(pdf.h, "", "", 0, 0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(c.call(), c.failure);
        const Logged logged = LastLogged(pdf.h);
        EXPECT_EQ(logged.message, std::string(c.op) + ": Open page detected! Close it with pdfEndPage");
        EXPECT_EQ(logged.code, ZORVA_ERR_OPEN_PAGE);
        EXPECT_EQ(logged.flags, ZORVA_ERRFLAG_STATE);
        EXPECT_EQ(pdfHaveOpenPage(pdf.h), -1) << "a refusal leaves the page open";
    }
    EXPECT_EQ(pdfEndPage(pdf.h), -1);
    // The same call as in the first row now succeeds, which shows that the open page was what
    // stopped it.
    EXPECT_EQ(pdfRenderPageToImageA(pdf.h, 1, image.c_str(), 36, 0, 0, 0, 0, 0, ZORVA_RENDER_BMP), -1)
        << testsupport::LastMessage(pdf.h);
    // A BMP file starts with the letters BM, so this shows that an image was written in the
    // requested format.
    EXPECT_EQ(testsupport::ReadFile(image).substr(0, 2), "BM");
}

// Opening an import file or buffer that is missing or no PDF reports
// without a number, with the import flags hosts filter on.
TEST(PageExports, ImportFileFailuresCarryTheImportFlags) {
    static_assert(ZORVA_ERRFLAG_IMPORT_NOT_FOUND == 0x20 && ZORVA_ERRFLAG_IMPORT_NOT_PDF == 0x02,
                  "the flags hosts already filter on");
    testsupport::TempDir dir;
    const std::string missing = dir.Path("missing.pdf");
    // The name ends in .pdf but the content is plain text, so the extension alone must not let the
    // file pass.
    const std::string notPdf = dir.Path("text.pdf");
    testsupport::WriteFile(notPdf, "just some text\n");
    // Used by two rows: with size 0, where a non-null pointer must not hide the empty buffer, and
    // with sizeof junk, 8 bytes including the closing zero.
    const char junk[] = "neither";
    testsupport::PdfHandle pdf;
    const struct {
        const char* what;
        std::function<int32_t()> call;
        std::string message;
        int32_t flags;
    } cases[] = {
        {"missing file", [&] { return pdfOpenImportFileA(pdf.h, missing.c_str(), 0, nullptr); },
         "Import file not found: " + missing, ZORVA_ERRFLAG_IMPORT_NOT_FOUND},
        {"file that is no PDF", [&] { return pdfOpenImportFileA(pdf.h, notPdf.c_str(), 0, nullptr); },
         "Import file is not a valid PDF: " + notPdf, ZORVA_ERRFLAG_IMPORT_NOT_PDF},
        {"empty buffer", [&] { return pdfOpenImportBuffer(pdf.h, junk, 0); }, "Import buffer is empty",
         ZORVA_ERRFLAG_IMPORT_NOT_PDF},
        {"buffer that is no PDF", [&] { return pdfOpenImportBuffer(pdf.h, junk, sizeof junk); },
         "Import buffer is not a valid PDF", ZORVA_ERRFLAG_IMPORT_NOT_PDF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(c.call(), -1);
        const Logged logged = LastLogged(pdf.h);
        // These messages carry no function name in front; for files they end with the path as
        // passed.
        EXPECT_EQ(logged.message, c.message);
        EXPECT_EQ(logged.code, ZORVA_ERR_UNNUMBERED);
        EXPECT_EQ(logged.flags, c.flags);
    }
}

TEST(PageExports, EditPageAppendsUpToTheNumberWithinReason) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    // Refused because page 1 is still open, so the document has one page and editing page 5 below
    // appends four.
    pdfAppend(pdf.h);
    pdfEndPage(pdf.h);
    EXPECT_EQ(pdfEditPage(pdf.h, 5), -1);
    EXPECT_EQ(pdfGetPageCount(pdf.h), 5);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 5);
    pdfEndPage(pdf.h);

    EXPECT_EQ(pdfEditPage(pdf.h, 0), 0);
    // A number this large is refused without appending anything, as the count of 5 shows.
    EXPECT_EQ(pdfEditPage(pdf.h, 2000000000), 0);
    EXPECT_EQ(pdfGetPageCount(pdf.h), 5);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "EditPage: Invalid page number!");
}

TEST(PageExports, DeleteAndMoveKeepTheOpenPageOpen) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    for (int i = 0; i < 3; ++i) {
        // The widths 100, 101 and 102 serve as labels that tell the pages apart after moves.
        pdfSetPageWidth(pdf.h, 100 + i);
        pdfAppend(pdf.h);
        pdfEndPage(pdf.h);
    }
    // Refusal has to be -1 here because 0 is a real answer: the number of pages left after the
    // last one is deleted.
    EXPECT_EQ(pdfDeletePage(pdf.h, 9), -1);
    EXPECT_EQ(pdfDeletePage(pdf.h, 0), -1);

    pdfEditPage(pdf.h, 3);  // width 102 open
    // Widths in page order go from 100, 101, 102 to 102, 100, 101. The open page stays open and
    // its number follows it from 3 to 1.
    EXPECT_EQ(pdfMovePage(pdf.h, 3, 1), -1);
    EXPECT_EQ(pdfGetPageNum(pdf.h), 1);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 102);
    // Removes width 100 and leaves 102, 101; the next move makes that 101, 102, so the last page,
    // still open, is the one deleted further down.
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
    // One of the new sides is given and the other is derived in proportion: 100 * 50 / 200 = 25
    // and 200 * 50 / 100 = 100. Giving both or neither, a zero source width or a negative side
    // yields -1.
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
    // Any non-null value would do; it is never read through and only shows that the call itself
    // writes null when there is no content.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(pdfGetContent(pdf.h, &bytes), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(pdfGetContent(pdf.h, nullptr), 0);
    EXPECT_EQ(pdfEncapsulateContentStream(pdf.h), 0) << "empty content is not wrapped";
}

constexpr int32_t kArgument = 0x08000000;
constexpr int32_t kState = 0x04000000;

// Every refusal of the page family says why, and a refused size changes
// nothing. Page sides are accepted from 3 to 14400 units, the page size
// readers handle; non-finite values are never a size.
TEST(PageExports, RefusalsTellWhy) {
    // 595 by 842 is the size of a new document's pages, so these hold only while a refused call
    // has changed nothing.
    const auto width = [](void* h) { return pdfGetPageWidth(h) == 595; };
    const auto height = [](void* h) { return pdfGetPageHeight(h) == 842; };
    // The box is left, bottom, right, top. With the lower corner at 0, x2 and y2 are the width and
    // height being tested.
    const auto setMedia = [](void* h, float x2, float y2) {
        const float box[4] = {0, 0, x2, y2};
        return pdfSetPageBBox(pdfGetPageObject(h, 1), 4, box);
    };
    const auto mediaKept = [](void* h) {
        float box[4] = {};
        return pdfGetPageBBox(pdfGetPageObject(h, 1), 4, box) == -1 && box[2] == 595 && box[3] == 842;
    };
    struct Case {
        const char* name;
        std::function<int64_t(void*)> call;  // on a two-page document, no page open
        int64_t result;
        std::string message;
        int32_t code, flags;
        std::function<bool(void*)> unchanged;
    };
    const auto invalid = [](const char* op) { return std::string(op) + ": Invalid value!"; };
    const auto badPage = [](const char* op) { return std::string(op) + ": Invalid page number!"; };
    const Case cases[] = {
        {"infinite width", [](void* h) { return pdfSetPageWidth(h, INFINITY); }, 0, invalid("SetPageWidth"),
         15, kArgument, width},
        {"NaN width", [](void* h) { return pdfSetPageWidth(h, NAN); }, 0, invalid("SetPageWidth"), 15,
         kArgument, width},
        {"tiny width", [](void* h) { return pdfSetPageWidth(h, 1e-300); }, 0, invalid("SetPageWidth"), 15,
         kArgument, width},
        {"width below 3", [](void* h) { return pdfSetPageWidth(h, 2.99); }, 0, invalid("SetPageWidth"), 15,
         kArgument, width},
        {"negative width", [](void* h) { return pdfSetPageWidth(h, -5); }, 0, invalid("SetPageWidth"), 15,
         kArgument, width},
        {"width above 14400", [](void* h) { return pdfSetPageWidth(h, 14400.5); }, 0, invalid("SetPageWidth"),
         15, kArgument, width},
        {"infinite height", [](void* h) { return pdfSetPageHeight(h, -INFINITY); }, 0,
         invalid("SetPageHeight"), 15, kArgument, height},
        {"huge height", [](void* h) { return pdfSetPageHeight(h, 1e300); }, 0, invalid("SetPageHeight"), 15,
         kArgument, height},
        {"infinite media box", [=](void* h) { return setMedia(h, INFINITY, 842); }, 0, invalid("SetPageBBox"),
         15, kArgument, mediaKept},
        {"tiny media box", [=](void* h) { return setMedia(h, 1e-30f, 842); }, 0, invalid("SetPageBBox"), 15,
         kArgument, mediaKept},
        {"media box above 14400", [=](void* h) { return setMedia(h, 595, 20000); }, 0, invalid("SetPageBBox"),
         15, kArgument, mediaKept},
        {"compression level 10", [](void* h) { return pdfSetCompressionLevel(h, 10); }, 0,
         invalid("SetCompressionLevel"), 15, kArgument,
         [](void* h) { return pdfGetCompressionLevel(h) == 1; }},
        {"edit page 0", [](void* h) { return pdfEditPage(h, 0); }, 0, badPage("EditPage"), 15, kArgument,
         [](void* h) { return pdfGetPageNum(h) == 0; }},
        {"delete page 3", [](void* h) { return pdfDeletePage(h, 3); }, -1, badPage("DeletePage"), 15,
         kArgument, [](void* h) { return pdfGetPageCount(h) == 2; }},
        {"delete page -1", [](void* h) { return pdfDeletePage(h, -1); }, -1, badPage("DeletePage"), 15,
         kArgument, [](void* h) { return pdfGetPageCount(h) == 2; }},
        {"exchange page 0", [](void* h) { return pdfExchangePages(h, 0, 1); }, 0, badPage("ExchangePages"),
         15, kArgument, nullptr},
        {"exchange page 3", [](void* h) { return pdfExchangePages(h, 1, 3); }, 0, badPage("ExchangePages"),
         15, kArgument, nullptr},
        {"move to page 5", [](void* h) { return pdfMovePage(h, 1, 5); }, 0, badPage("MovePage"), 15,
         kArgument, nullptr},
        {"move from page -1", [](void* h) { return pdfMovePage(h, -1, 1); }, 0, badPage("MovePage"), 15,
         kArgument, nullptr},
        {"move with one page",
         [](void* h) {
             // Leaves one page, so moving 1 to 1 uses valid numbers and only the page count can
             // cause the refusal.
             pdfDeletePage(h, 2);
             return pdfMovePage(h, 1, 1);
         },
         0, "MovePage: The document has less than two pages!", 1, kState, nullptr},
        {"hide page 3", [](void* h) { return pdfHidePage(h, 3); }, 0, badPage("HidePage"), 15, kArgument,
         nullptr},
        {"end page without one", [](void* h) { return pdfEndPage(h); }, 0, "EndPage: No open page!", 19,
         kState, nullptr},
        {"wrap content without a page", [](void* h) { return pdfEncapsulateContentStream(h); }, 0,
         "EncapsulateContentStream: No open page!", 19, kState, nullptr},
        {"wrap empty content",
         [](void* h) {
             // The setup leaves all pages closed; without opening one the call would stop at "No
             // open page!", as the row above expects.
             pdfEditPage(h, 1);
             return pdfEncapsulateContentStream(h);
         },
         0, "EncapsulateContentStream: The page has no content!", 1, kState, nullptr},
        {"page object 3", [](void* h) { return pdfGetPageObject(h, 3) != nullptr; }, 0,
         badPage("GetPageObject"), 15, kArgument, nullptr},
        {"page box into null", [](void* h) { return pdfGetPageBBox(pdfGetPageObject(h, 1), 2, nullptr); }, 0,
         invalid("GetPageBBox"), 15, kArgument, nullptr},
        {"page box never set",
         [](void* h) {
             // The row above asks for the same unset box with a null target and gets "Invalid
             // value!", so null is checked before the missing box.
             float box[4];
             return pdfGetPageBBox(pdfGetPageObject(h, 1), 2, box);
         },
         0, "GetPageBBox: The box is not set!", 15, kArgument, nullptr},
    };
    for (const Case& c : cases) {
        // A new document per row keeps the rows independent; some delete or open a page inside
        // their call.
        Pdf pdf;
        pdfCreateNewPDFA(pdf.h, "");
        // Each page is closed at once, as the next append would otherwise be refused and the
        // document would have one page.
        for (int i = 0; i < 2; ++i) {
            pdfAppend(pdf.h);
            pdfEndPage(pdf.h);
        }
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(c.call(pdf.h), c.result) << c.name;
        const Logged logged = LastLogged(pdf.h);
        EXPECT_EQ(logged.message, c.message) << c.name;
        EXPECT_EQ(logged.code, c.code) << c.name;
        EXPECT_EQ(logged.flags, c.flags) << c.name;
        if (c.unchanged) {
            EXPECT_TRUE(c.unchanged(pdf.h)) << c.name;
        }
    }
}

TEST(PageExports, PageSidesAtTheLimitsAreTaken) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    // Both limits belong to the range: 3 is taken while the table above refuses 2.99, and 14400
    // while it refuses 14400.5.
    EXPECT_EQ(pdfSetPageWidth(pdf.h, 3), -1);
    EXPECT_EQ(pdfSetPageHeight(pdf.h, 14400), -1);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 3);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 14400);
    pdfAppend(pdf.h);
    const float box[4] = {10, 10, 210, 310};
    EXPECT_EQ(pdfSetPageBBox(pdfGetPageObject(pdf.h, 1), 4, box), -1);
    // Derived from the box, not from the sizes set before: 210 - 10 = 200 wide and 310 - 10 = 300
    // high.
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 200);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 300);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
}

}  // namespace
