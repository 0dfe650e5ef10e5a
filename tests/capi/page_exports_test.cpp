#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/orientation.h"
#include "document/page.h"
#include "zorva.h"

namespace {

using zorva::TRuzuvAduDoc;

TRuzuvAduDoc& Doc(void* pdf) { return *static_cast<TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(pdf)); }

struct Pdf {
    Pdf() : h(pdfNewPDF()) {}
    ~Pdf() { pdfDeletePDF(h); }
    void* h;
};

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

TEST(PageExports, PageSizeAndOrientation) {
    Pdf pdf;
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 595);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 842);
    pdfSetPageWidth(pdf.h, 0);
    pdfSetPageHeight(pdf.h, -5);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 595);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 842);

    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    pdfEndPage(pdf.h);
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfSetPageWidth(pdf.h, 300), -1);
    EXPECT_EQ(Doc(pdf.h).GetPagePtr(2)->width, 300);
    EXPECT_EQ(Doc(pdf.h).GetPagePtr(1)->width, 595);

    // Orientation compensation swaps the reported size for turned pages.
    zorva::TRuzuvAduPage* page = Doc(pdf.h).GetPagePtr(2);
    page->rotation = -270;
    EXPECT_EQ(pdfGetPageOrientation(page), 90);
    EXPECT_EQ(pdfGetPageOrientation(pdf.h), 0) << "a document is not a page";
    Doc(pdf.h).Part<zorva::Orientation>().openPage = page;
    Doc(pdf.h).Part<zorva::Orientation>().activeAngle = 1;
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 842);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 300);
    pdfEndPage(pdf.h);
    EXPECT_EQ(Doc(pdf.h).Part<zorva::Orientation>().activeAngle, 0)
        << "closing the page ends the compensation";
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

// A host appends pages of mixed sizes, then deletes, moves and exchanges
// them at random; a plain list kept here must agree at every step.
TEST(PageExports, RandomEditsAgreeWithAModelList) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    struct ModelPage {
        double w, h;
        int rotation;
    };
    std::vector<ModelPage> model;
    std::mt19937 rng(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    for (int i = 0; i < 100; ++i) {
        const ModelPage p{double(pick(100, 1000)), double(pick(100, 1000)), 90 * pick(-3, 3)};
        pdfSetPageWidth(pdf.h, p.w);
        pdfSetPageHeight(pdf.h, p.h);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        Doc(pdf.h).CurrentPagePtr()->rotation = p.rotation;
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        model.push_back(p);
    }

    int open = -1;  // 0-based index of the open page in the model
    for (int step = 0; step < 400; ++step) {
        const int count = static_cast<int>(model.size());
        const int op = pick(0, 4);
        if (op == 0 && count > 0) {
            const int n = pick(0, count + 1);
            const int32_t rc = pdfDeletePage(pdf.h, n);
            if (n < 1 || n > count) {
                ASSERT_EQ(rc, -1);
            } else {
                model.erase(model.begin() + (n - 1));
                if (open == n - 1)
                    open = -1;
                else if (open > n - 1)
                    --open;
                ASSERT_EQ(rc, static_cast<int32_t>(model.size()));
            }
        } else if (op == 1) {
            const int from = pick(0, count + 1), to = pick(0, count + 1);
            const bool ok = count >= 2 && from >= 1 && from <= count && to >= 1 && to <= count;
            ASSERT_EQ(pdfMovePage(pdf.h, from, to), ok ? -1 : 0);
            if (ok && from != to) {
                const ModelPage moved = model[from - 1];
                const bool wasOpen = open == from - 1;
                model.erase(model.begin() + (from - 1));
                if (!wasOpen && open > from - 1) --open;
                model.insert(model.begin() + (to - 1), moved);
                if (wasOpen)
                    open = to - 1;
                else if (open >= to - 1)
                    ++open;
            }
        } else if (op == 2) {
            const int a = pick(0, count + 1), b = pick(0, count + 1);
            const bool valid = a >= 1 && b >= 1 && a <= count && b <= count;
            const int32_t rc = pdfExchangePages(pdf.h, a, b);
            if (open >= 0) {
                ASSERT_EQ(rc, 0);
            } else {
                ASSERT_EQ(rc, valid ? -1 : 0);
                if (valid) std::swap(model[a - 1], model[b - 1]);
            }
        } else if (op == 3 && count > 0) {
            pdfEndPage(pdf.h);
            const int n = pick(1, count);
            ASSERT_EQ(pdfEditPage(pdf.h, n), -1);
            open = n - 1;
        } else {
            pdfEndPage(pdf.h);
            open = -1;
        }

        ASSERT_EQ(pdfGetPageCount(pdf.h), static_cast<int32_t>(model.size())) << "step " << step;
        ASSERT_EQ(pdfGetPageNum(pdf.h), open + 1) << "step " << step;
        for (size_t i = 0; i < model.size(); ++i) {
            zorva::TRuzuvAduPage* page = Doc(pdf.h).GetPagePtr(static_cast<int32_t>(i + 1));
            ASSERT_EQ(page->width, model[i].w) << "step " << step << " page " << i + 1;
            ASSERT_EQ(page->height, model[i].h);
            ASSERT_EQ(pdfGetPageOrientation(page), ((model[i].rotation % 360) + 360) % 360);
        }
        if (open >= 0) {
            ASSERT_EQ(pdfGetPageWidth(pdf.h), model[open].w);
        }
    }
}

}  // namespace
